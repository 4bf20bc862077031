#include "tests/support/serverabuse.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "tests/support/descriptors.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

namespace {

using namespace std::chrono_literals;

// The descriptor limit the scenarios run a server under, and how many idle clients they
// open against it: enough to exhaust it and leave some waiting in the backlog (64), few
// enough that no connect blocks on a full backlog.
constexpr unsigned kLowDescriptorLimit = 64;
constexpr size_t kIdleClients = 80;

// Starts the server through the shell, which applies setup (a limit, a umask) to itself and
// then becomes the server.
bool StartThroughShell(ChildProcess& child, const ServerUnderTest& server,
                       const std::string& stderrPath, const std::string& setup) {
    // With sh -c, the argument after the script becomes $0 and the rest $@, so the program path
    // and its arguments reach the server without being parsed again. The exec keeps the process
    // id, so Pid(), signals and the exit status belong to the server and not to a shell around it.
    // If setup fails, && keeps the server from starting.
    std::vector<std::string> args{"-c", setup + " && exec \"$0\" \"$@\"",
                                  BuiltProgram(server.program)};
    args.insert(args.end(), server.args.begin(), server.args.end());
    return child.Start("/bin/sh", args, {.stderrPath = stderrPath}) && child.WaitForReady();
}

// CPU time the process has used so far, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The fields after the command name (which may hold blanks) start behind its ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The process id and the name are fields 1 and 2, so the first word read here is field 3, the
    // state. Fields 14 and 15 are the user and system time.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// Leaves a socket file at path that no process serves any more, as a crash does.
void MakeStaleEndpoint(const std::string& path) {
    ::unlink(path.c_str());
    // Binding creates the socket file and closing the descriptor leaves it in place. As nothing
    // listens on it, a later connect is refused, and a new bind to the same path fails until the
    // file is removed.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr was zeroed and the last byte is left out of the copy, so the path stays terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    ::close(fd);
}

// One client comes, is served and goes before the descriptors run out, as in any run. The
// sanitizer runtimes need a descriptor of their own when they first check a type (a call
// through an object of a polymorphic type, as a shared pointer's release); they take it at
// this first connection, not amid the shortage, where they would fail for want of one.
void ComeAndGo(const ServerUnderTest& server, pid_t pid) {
    // Taken before the connect, so the baseline does not include the passing client.
    const size_t before = OpenDescriptors(pid);
    IpcSocket passing = ConnectTo(server);
    ASSERT_TRUE(ServedFirst(server, passing));
    passing.Close();
    // The server closes its side only after it has noticed the client's end. Waiting for that
    // keeps the passing connection out of the shortage that the caller builds up next.
    ASSERT_TRUE(PollUntil([&] { return OpenDescriptors(pid) <= before; }));
}

// Permission bits with setuid, setgid and sticky, but without the file type. A missing path gives
// 0, which matches none of the modes the checks expect.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

bool StartServer(ChildProcess& child, const ServerUnderTest& server, const std::string& stderrPath,
                 unsigned descriptorLimit) {
    // Without -S or -H, ulimit sets the soft and the hard limit, so an unprivileged server cannot
    // raise it again. A limit of 0 starts the program directly, under the limits of the test
    // itself.
    if (descriptorLimit > 0) {
        return StartThroughShell(child, server, stderrPath,
                                 "ulimit -n " + std::to_string(descriptorLimit));
    }
    return child.Start(server.program, server.args, {.stderrPath = stderrPath}) &&
           child.WaitForReady();
}

bool ServedFirst(const ServerUnderTest& server, IpcSocket& socket) {
    // The welcome has to be read first, or it would be taken for the answer to the exchange. For
    // the same reason this is called once per connection; further exchanges call served alone.
    return socket.IsValid() && (!server.welcomed || server.welcomed(socket)) &&
           server.served(socket);
}

IpcSocket ConnectTo(const ServerUnderTest& server) {
    IpcSocket socket = IpcConnect(IpcEndpointPath(server.endpoint));
    // With the timeout, a server that never answers fails a read instead of hanging the test. A
    // failed connect is returned as an invalid socket, which the caller has to check.
    if (socket.IsValid()) socket.SetReceiveTimeout(static_cast<unsigned>(kTestDeadline.count()));
    return socket;
}

bool SendPartialFrame(IpcSocket& socket, uint32_t announced, size_t sent) {
    std::string bytes;
    // The length goes out in four bytes, lowest first: 1000 is 0x3E8 and becomes E8 03 00 00. With
    // sent below announced, the frame stays incomplete.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((announced >> (8 * i)) & 0xFF);
    bytes.append(sent, 'x');
    return socket.SendAll(bytes.data(), bytes.size());
}

bool WaitForEnd(IpcSocket& socket, std::chrono::milliseconds deadline) {
    return PollUntil(
        [&] {
            // What the peer still sends is read and dropped, until the end or nothing waits
            // (a bounded amount at each look, so a peer that keeps sending cannot hold it).
            char buffer[4096];
            for (int reads = 0; reads < 64; ++reads) {
                const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
                if (n < 0) return false;
            }
            return false;
        },
        deadline);
}

size_t CountInFile(const std::string& path, const std::string& text) {
    const std::string content = ReadWholeFile(path);
    size_t count = 0;
    // The search resumes one character further on, so overlapping matches count too: "aa" occurs
    // twice in "aaa". A file that cannot be read counts 0, which lets callers poll before it
    // exists.
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
        ++count;
    return count;
}

ProcessMemory ReadProcessMemory(pid_t pid) {
    ProcessMemory memory;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    size_t value = 0;
    // Reads word by word; after a matching key the next word is its number, and the unit behind it
    // passes as a key that matches nothing. For a process that has gone both values stay 0.
    while (in >> key) {
        if (key == "VmRSS:" && in >> value) memory.residentKb = value;
        if (key == "VmHWM:" && in >> value) memory.peakKb = value;
    }
    return memory;
}

void CheckOutOfDescriptors(const ServerUnderTest& server, const std::string& folder) {
    const std::string err = folder + "/" + server.program + "-descriptors.err";
    ChildProcess child;
    ASSERT_TRUE(StartServer(child, server, err, kLowDescriptorLimit));
    ComeAndGo(server, child.Pid());
    // Connected and served before the shortage, so this client already holds a descriptor of the
    // server when the others arrive.
    IpcSocket first = ConnectTo(server);
    ASSERT_TRUE(ServedFirst(server, first));

    std::vector<IpcSocket> idle;
    for (size_t i = 0; i < kIdleClients; ++i) {
        // A connect on a Unix stream socket succeeds as soon as it is queued, before the server
        // accepts it. So all 80 are valid here although a server limited to 64 descriptors cannot
        // take them all.
        idle.push_back(IpcConnect(IpcEndpointPath(server.endpoint)));
        ASSERT_TRUE(idle.back().IsValid()) << "client " << i;
    }
    ASSERT_TRUE(PollUntil([&] { return CountInFile(err, "cannot take new clients") > 0; }))
        << ReadWholeFile(err);

    // Out of descriptors, the server still serves the clients it has and waits calmly.
    EXPECT_TRUE(server.served(first));
    // A server that retried accept without a pause would use nearly the whole second. The bound is
    // half of it: with 100 ticks a second, fewer than 50.
    const long before = CpuTicks(child.Pid());
    std::this_thread::sleep_for(1s);
    const long used = CpuTicks(child.Pid()) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << "the server spins while it waits";
    // Counted after the pause, so a message repeated at each retry would show.
    EXPECT_EQ(CountInFile(err, "cannot take new clients"), 1u) << ReadWholeFile(err);

    // The last client waits in the backlog; once idle ones leave, it is taken and served.
    IpcSocket waiting = std::move(idle.back());
    idle.clear();
    // It was opened without a receive timeout, unlike the sockets from ConnectTo.
    waiting.SetReceiveTimeout(static_cast<unsigned>(kTestDeadline.count()));
    EXPECT_TRUE(ServedFirst(server, waiting));
    IpcSocket later = ConnectTo(server);
    EXPECT_TRUE(ServedFirst(server, later));
    EXPECT_TRUE(PollUntil([&] { return CountInFile(err, "takes new clients again") > 0; }));
    EXPECT_TRUE(child.Running());
    EXPECT_EQ(child.Terminate(), 0);
}

void CheckEndsWhileOutOfDescriptors(const ServerUnderTest& server, const std::string& folder) {
    const std::string err = folder + "/" + server.program + "-descriptors-end.err";
    ChildProcess child;
    ASSERT_TRUE(StartServer(child, server, err, kLowDescriptorLimit));
    ComeAndGo(server, child.Pid());
    std::vector<IpcSocket> idle;
    for (size_t i = 0; i < kIdleClients; ++i) {
        idle.push_back(IpcConnect(IpcEndpointPath(server.endpoint)));
        ASSERT_TRUE(idle.back().IsValid()) << "client " << i;
    }
    // The signal must arrive during the shortage, so the message is awaited first. The idle
    // sockets live until the function returns and keep the descriptors taken.
    ASSERT_TRUE(PollUntil([&] { return CountInFile(err, "cannot take new clients") > 0; }))
        << ReadWholeFile(err);
    EXPECT_EQ(child.Stop(SIGTERM), 0);
}

void CheckStalledFrame(const ServerUnderTest& server, const std::string& folder) {
    const std::string err = folder + "/" + server.program + "-stalled.err";
    ChildProcess child;
    ASSERT_TRUE(StartServer(child, server, err));
    // Connected before the stalled client, so it has been silent for longer when that one is
    // dropped.
    IpcSocket idle = ConnectTo(server);
    IpcSocket stalled = ConnectTo(server);
    ASSERT_TRUE(idle.IsValid() && stalled.IsValid());
    // Taken before the send, so the measured time cannot come out shorter than the server's own
    // wait.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendPartialFrame(stalled, 1000, 10));

    IpcSocket good = ConnectTo(server);
    // Served while the half frame is still pending, which shows that the server does not block on
    // one client's read.
    EXPECT_TRUE(ServedFirst(server, good));
    EXPECT_TRUE(WaitForEnd(stalled, 30s)) << "the stalled client was not dropped";
    // Not before the frame deadline: a slow sender within it keeps its connection.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(IpcListener::kDefaultFrameDeadlineMs - 1000));
    EXPECT_TRUE(PollUntil([&] { return CountInFile(err, "client dropped") == 1; }))
        << ReadWholeFile(err);
    // A client that has sent nothing for longer than the deadline is no stalled one.
    EXPECT_TRUE(ServedFirst(server, idle));
    EXPECT_EQ(child.Terminate(), 0);
}

void CheckHugeAnnouncement(const ServerUnderTest& server, const std::string& folder) {
    const std::string err = folder + "/" + server.program + "-huge.err";
    ChildProcess child;
    ASSERT_TRUE(StartServer(child, server, err));
    // The baseline is taken after READY, so the memory of the start itself is not counted against
    // the announcement.
    const ProcessMemory before = ReadProcessMemory(child.Pid());
    IpcSocket greedy = ConnectTo(server);
    ASSERT_TRUE(greedy.IsValid());
    // Announces nearly 4 GiB and sends 100 bytes of it.
    ASSERT_TRUE(SendPartialFrame(greedy, 0xFFFFFFF0u, 100));
    EXPECT_TRUE(WaitForEnd(greedy, kTestDeadline)) << "the greedy client was not dropped";
    IpcSocket good = ConnectTo(server);
    EXPECT_TRUE(ServedFirst(server, good));
    EXPECT_TRUE(PollUntil([&] { return CountInFile(err, "exceeds the limit") == 1; }))
        << ReadWholeFile(err);
    const ProcessMemory after = ReadProcessMemory(child.Pid());
    // The peak also shows a buffer that was touched and freed again, which the current size would
    // hide. The allowance of 8 * 1024 KiB is 8 MiB, far below the announced size.
    EXPECT_LT(after.peakKb, before.peakKb + 8 * 1024) << "the announcement cost memory";
    EXPECT_EQ(child.Terminate(), 0);
}

void CheckStartRace(const ServerUnderTest& server, const std::string& folder, int rounds) {
    const std::string endpoint = IpcEndpointPath(server.endpoint);
    ASSERT_FALSE(endpoint.empty());
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Renewed in each round, so both servers meet a leftover socket file every time.
        MakeStaleEndpoint(endpoint);
        ChildProcess one, two;
        const std::string errOne = folder + "/race-one.err", errTwo = folder + "/race-two.err";
        // Both are started before either is waited for, so that their starts overlap.
        ASSERT_TRUE(one.Start(server.program, server.args, {.stderrPath = errOne}));
        ASSERT_TRUE(two.Start(server.program, server.args, {.stderrPath = errTwo}));
        const bool oneServes = one.WaitForReady();
        const bool twoServes = two.WaitForReady();
        ASSERT_NE(oneServes, twoServes) << "exactly one of the two must serve";
        ChildProcess& winner = oneServes ? one : two;
        ChildProcess& loser = oneServes ? two : one;
        EXPECT_NE(loser.Wait(), 0);
        // Read from the loser's file. The file names repeat in each round, so a count of 1 relies
        // on a start beginning its error file anew.
        EXPECT_EQ(CountInFile(oneServes ? errTwo : errOne, "already served"), 1u);
        IpcSocket client = ConnectTo(server);
        EXPECT_TRUE(ServedFirst(server, client));
        client.Close();
        // The winner must be gone before the next round unlinks and rebinds its endpoint.
        ASSERT_EQ(winner.Terminate(), 0);
    }
}

void CheckStrictUmask(const ServerUnderTest& server, const std::string& folder) {
    const char* previous = getenv("MORLEC_RUNTIME_DIR");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    const std::string runtime = folder + "/strict-umask";
    setenv("MORLEC_RUNTIME_DIR", runtime.c_str(), 1);
    {
        // The block ends both child objects before the variable is restored. Its checks are
        // EXPECTs, so that a failed one does not return early and leave the changed variable to
        // later tests.
        ChildProcess strict;
        EXPECT_TRUE(StartThroughShell(strict, server, folder + "/umask.err", "umask 0277"))
            << ReadWholeFile(folder + "/umask.err");
        // Umask 0277 would turn a plain 0700 into 0500 and 0600 into 0400, so these values show
        // that the modes do not depend on the umask.
        EXPECT_EQ(ModeOf(runtime), 0700u);
        EXPECT_EQ(ModeOf(runtime + "/" + server.endpoint + ".lock"), 0600u);
        IpcSocket client = ConnectTo(server);
        EXPECT_TRUE(ServedFirst(server, client));
        client.Close();
        EXPECT_EQ(strict.Terminate(), 0);
        ChildProcess usual;
        // Meets the folder and the lock file that the strict run left behind.
        EXPECT_TRUE(StartServer(usual, server, folder + "/umask-later.err"));
        EXPECT_EQ(usual.Terminate(), 0);
    }
    // Tests the pointer and not the text, so a variable that was set but empty is restored as
    // empty and not removed.
    if (previous) {
        setenv("MORLEC_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("MORLEC_RUNTIME_DIR");
    }
}
