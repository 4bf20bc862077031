#include "platform/ipc/unixsocket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

namespace {

using namespace std::chrono_literals;

// The message expected in AcceptedSocketsCarryTheFrameDeadline spells this number out as "200 ms",
// so the two change together.
constexpr unsigned kDeadlineMs = 200;

// A connected pair: the server's side reads frames under the deadline, the client's side
// writes raw bytes.
struct Pair {
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        server = IpcSocket(fds[0]);
        client = IpcSocket(fds[1]);
        server.SetFrameDeadline(kDeadlineMs);
    }
    IpcSocket server;
    IpcSocket client;
};

// Builds a frame head: the payload size in four bytes, lowest byte first. Head(1001), with 1001 =
// 0x3E9, gives E9 03 00 00.
std::string Head(uint32_t size) {
    std::string head;
    for (int i = 0; i < 4; ++i) head += static_cast<char>((size >> (8 * i)) & 0xFF);
    return head;
}

// What the client sends, whether it then stays (stalls) or closes, and how the frame ends.
struct FrameCase {
    const char* name;
    std::string sent;
    bool closeAfter;
    IpcRecvFailure failure;
    bool slowerThanDeadline;  // the failure comes only at the deadline
};

class FrameDeadline : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameDeadline, StartedFrameMustComeWholeInTime) {
    const FrameCase& c = GetParam();
    Pair pair;
    ASSERT_TRUE(pair.client.SendAll(c.sent.data(), c.sent.size()));
    if (c.closeAfter) pair.client.Close();
    const auto start = std::chrono::steady_clock::now();
    std::string payload;
    IpcRecvFailure failure = IpcRecvFailure::kNone;
    EXPECT_FALSE(pair.server.RecvFrame(payload, 1000, &failure));
    EXPECT_EQ(failure, c.failure);
    const auto took = std::chrono::steady_clock::now() - start;
    if (c.slowerThanDeadline) {
        EXPECT_GE(took, std::chrono::milliseconds(kDeadlineMs - 20));
    }
    EXPECT_LT(took, 10s);
}

const FrameCase kFrameCases[] = {
    {"HalfAHead", Head(10).substr(0, 2), false, IpcRecvFailure::kDeadline, true},
    {"HeadWithoutPayload", Head(10), false, IpcRecvFailure::kDeadline, true},
    {"HalfAPayload", Head(10) + "abcde", false, IpcRecvFailure::kDeadline, true},
    {"AnnouncedBeyondTheCap", Head(1001), false, IpcRecvFailure::kTooLarge, false},
    {"PeerEndsInTheFrame", Head(10) + "abc", true, IpcRecvFailure::kClosed, false},
    {"PeerEndsBetweenFrames", "", true, IpcRecvFailure::kClosed, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameDeadline, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return info.param.name;
                         });

TEST(FrameDeadlineIdle, AClientMayWaitLongBetweenFrames) {
    Pair pair;
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDeadlineMs));
        pair.client.SendFrame("late");
    });
    std::string payload;
    IpcRecvFailure failure = IpcRecvFailure::kClosed;
    EXPECT_TRUE(pair.server.RecvFrame(payload, 1000, &failure));
    EXPECT_EQ(payload, "late");
    EXPECT_EQ(failure, IpcRecvFailure::kNone);
    sender.join();
}

TEST(FrameGrowth, AnAnnouncedSizeCostsOnlyWhatArrives) {
    Pair pair;
    // Announces 32 MiB, which the 64 MiB cap below allows, but sends only 1000 bytes of it.
    const std::string sent = Head(32u << 20) + std::string(1000, 'x');
    ASSERT_TRUE(pair.client.SendAll(sent.data(), sent.size()));
    pair.client.Close();
    std::string payload;
    EXPECT_FALSE(pair.server.RecvFrame(payload, 64u << 20));
    // A buffer reserved from the head would hold 32 MiB; staying under 1 MiB shows that it grows
    // with the bytes received.
    EXPECT_LT(payload.capacity(), 1u << 20);
}

TEST(FrameReadAhead, FramesThatCameTogetherAreTakenOneByOneAndNothingIsLost) {
    Pair pair;
    // Small frames in one write, a frame larger than any read ahead, and raw bytes last.
    const std::string large(100000, 'L');
    const std::string sent =
        Head(1) + "a" + Head(0) + Head(3) + "bcd" + Head(100000) + large + "raw";
    ASSERT_TRUE(pair.client.SendAll(sent.data(), sent.size()));
    std::string payload;
    for (const std::string& expected :
         {std::string("a"), std::string(), std::string("bcd"), large}) {
        ASSERT_TRUE(pair.server.RecvFrame(payload, 1u << 20));
        EXPECT_EQ(payload, expected);
    }
    char raw[3];
    ASSERT_TRUE(pair.server.RecvAll(raw, sizeof raw));
    EXPECT_EQ(std::string(raw, sizeof raw), "raw");
    // A read socket moves with what it has read ahead.
    ASSERT_TRUE(pair.client.SendFrame("one") && pair.client.SendFrame("two"));
    ASSERT_TRUE(pair.server.RecvFrame(payload));
    EXPECT_EQ(payload, "one");
    IpcSocket moved = std::move(pair.server);
    ASSERT_TRUE(moved.RecvFrame(payload));
    EXPECT_EQ(payload, "two");
}

// A listener in a folder of its own; Accept runs on a thread that keeps what it accepts.
class Listener : public ::testing::Test {
protected:
    void StartAccepting() {
        m_acceptor = std::thread([this] {
            for (;;) {
                IpcSocket socket = m_listener.Accept();
                // An invalid socket is the sign that the listener was closed, and the only way out
                // of the loop.
                if (!socket.IsValid()) return;
                std::lock_guard lock(m_mutex);
                m_accepted.push_back(std::move(socket));
                m_changed.notify_all();
            }
        });
    }
    void TearDown() override {
        // Close comes first, or join would wait for a thread still blocked in Accept. The joinable
        // check covers tests that never started the thread or have joined it themselves.
        m_listener.Close();
        if (m_acceptor.joinable()) m_acceptor.join();
    }
    // Takes m_mutex itself, so it must not be called with the lock held: std::mutex is not
    // recursive.
    size_t Accepted() {
        std::lock_guard lock(m_mutex);
        return m_accepted.size();
    }

    TempFolder m_dir{"morlec-ipc"};
    // Built from m_dir, which therefore has to be declared before it.
    std::string m_path = m_dir.File("endpoint");
    IpcListener m_listener;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<IpcSocket> m_accepted;  // guarded by m_mutex
};

// True when the server ended the connection without a word.
bool EndedByServer(IpcSocket& socket) {
    socket.SetReceiveTimeout(10000);
    char byte = 0;
    // Only an orderly end gives 0. Silence runs into the 10 s timeout and gives -1, and a byte
    // from the server gives 1.
    return ::recv(socket.Fd(), &byte, 1, 0) == 0;
}

TEST_F(Listener, RefusesClientsBeyondItsCapUntilOneLeaves) {
    m_listener.SetMaxConnections(2);
    ASSERT_TRUE(m_listener.Listen(m_path));
    // Capturing starts before the accepting thread does, so the refusal message cannot slip past
    // it.
    testing::internal::CaptureStderr();
    StartAccepting();
    // All three connects succeed, even the one over the cap: the refusal shows only afterwards,
    // when the server ends the third connection.
    IpcSocket one = IpcConnect(m_path), two = IpcConnect(m_path), three = IpcConnect(m_path);
    ASSERT_TRUE(one.IsValid() && two.IsValid() && three.IsValid());
    EXPECT_TRUE(EndedByServer(three));
    EXPECT_TRUE(PollUntil([&] { return Accepted() == 2; }));
    EXPECT_EQ(m_listener.OpenConnections(), 2u);
    {
        std::lock_guard lock(m_mutex);
        // The closed socket stays in the list, so Accepted() still counts it. That is why the wait
        // for the fourth client expects 3 while only 2 connections are open.
        m_accepted.front().Close();
    }
    EXPECT_EQ(m_listener.OpenConnections(), 1u);
    IpcSocket four = IpcConnect(m_path);
    EXPECT_TRUE(PollUntil([&] { return Accepted() == 3; }));
    EXPECT_EQ(m_listener.OpenConnections(), 2u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("refusing new clients: 2 connections are open"), std::string::npos) << said;
}

TEST_F(Listener, AcceptedSocketsCarryTheFrameDeadline) {
    m_listener.SetFrameDeadline(kDeadlineMs);
    ASSERT_TRUE(m_listener.Listen(m_path));
    StartAccepting();
    IpcSocket client = IpcConnect(m_path);
    const std::string half = Head(10) + "ab";
    ASSERT_TRUE(client.SendAll(half.data(), half.size()));
    ASSERT_TRUE(PollUntil([&] { return Accepted() == 1; }));
    IpcSocket server;
    {
        std::lock_guard lock(m_mutex);
        server = std::move(m_accepted.front());
    }
    testing::internal::CaptureStderr();
    std::string payload;
    IpcRecvFailure failure = IpcRecvFailure::kNone;
    EXPECT_FALSE(server.RecvFrame(payload, 100, &failure));
    EXPECT_EQ(failure, IpcRecvFailure::kDeadline);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("client dropped: a frame did not come whole within 200 ms"),
              std::string::npos)
        << said;
}

TEST_F(Listener, CloseWakesAcceptWithoutConnecting) {
    ASSERT_TRUE(m_listener.Listen(m_path));
    StartAccepting();
    // Even with its socket file gone, so nothing could connect to wake it.
    ASSERT_EQ(::unlink(m_path.c_str()), 0);
    m_listener.Close();
    // That join returns is the point of the test, as a thread left in Accept would hang here.
    // TearDown then finds nothing to join.
    m_acceptor.join();
    EXPECT_EQ(Accepted(), 0u);
}

TEST_F(Listener, TheLockDecidesWhoServes) {
    ASSERT_TRUE(m_listener.Listen(m_path));
    struct stat st {};
    ASSERT_EQ(::stat((m_path + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A socket file without a server is stale, but the lock's owner still lives.
    ASSERT_EQ(::unlink(m_path.c_str()), 0);
    IpcListener second;
    std::string error;
    // With the socket file gone, only the held lock can tell the second listener that the path is
    // being served.
    EXPECT_FALSE(second.Listen(m_path, &error));
    EXPECT_EQ(error, m_path + " is already served by a running process");
    m_listener.Close();
    EXPECT_TRUE(second.Listen(m_path, &error)) << error;
}

TEST_F(Listener, ReplacesAStaleSocketButNoOtherFile) {
    {
        IpcListener crashed;
        ASSERT_TRUE(crashed.Listen(m_path));
        // Gone without its own cleanup: the socket file stays, the lock is free.
        const std::string kept = m_path + ".kept";
        // The second hard link keeps the socket file in existence through Close, and the rename
        // puts it back at the path, now with nobody listening behind it.
        ASSERT_EQ(::link(m_path.c_str(), kept.c_str()), 0);
        crashed.Close();
        ASSERT_EQ(::rename(kept.c_str(), m_path.c_str()), 0);
    }
    std::string error;
    EXPECT_TRUE(m_listener.Listen(m_path, &error)) << error;
    m_listener.Close();
    // An ordinary file now takes the socket's place, and Listen must report it instead of treating
    // it as stale.
    WriteWholeFile(m_path, "not a socket");
    IpcListener other;
    EXPECT_FALSE(other.Listen(m_path, &error));
    EXPECT_EQ(error, m_path + " exists and is no socket");
}

// What an end without clean-up may leave where the lock file belongs.
struct LeftLockCase {
    const char* name;
    void (*leave)(const std::string& lockPath);
    const char* said;  // in the line on standard error
};

const LeftLockCase kLeftLocks[] = {
    {"EmptyFromAPowerLoss", [](const std::string& lock) { WriteWholeFile(lock, ""); },
     "left behind empty"},
    {"ProcessIdOfAKilledOwner", [](const std::string& lock) { WriteWholeFile(lock, "4711\n"); },
     "left behind by process 4711"},
    {"TornText", [](const std::string& lock) { WriteWholeFile(lock, std::string("\0\0\x7f", 3)); },
     "left behind unreadable"},
    {"WithoutAnyPermission",
     [](const std::string& lock) {
         WriteWholeFile(lock, "12\n");
         ::chmod(lock.c_str(), 0);
     },
     "12"},
    {"DanglingLink",
     [](const std::string& lock) { ASSERT_EQ(::symlink("/nonexistent/lock", lock.c_str()), 0); },
     "cannot be used as a lock"},
    {"NamedPipe", [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
     "cannot be used as a lock (no plain file)"},
    {"EmptyFolder", [](const std::string& lock) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); },
     "cannot be used as a lock (an empty folder); replaced"},
};

class LeftLock : public ::testing::TestWithParam<LeftLockCase> {};

TEST_P(LeftLock, IsTakenOverWithALineAndGoesWithTheListener) {
    const LeftLockCase& c = GetParam();
    TempFolder dir("morlec-ipc");
    const std::string path = dir.File("endpoint");
    const std::string lockPath = path + ".lock";
    c.leave(lockPath);
    IpcListener listener;
    std::string error;
    testing::internal::CaptureStderr();
    const bool listening = listener.Listen(path, &error);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(listening) << error;
    EXPECT_NE(said.find(lockPath), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // Held now, naming its holder, and served.
    EXPECT_EQ(ReadWholeFile(lockPath), std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(IpcConnect(path).IsValid());
    IpcListener second;
    IpcListenFailure failure = IpcListenFailure::kNone;
    EXPECT_FALSE(second.Listen(path, &error, &failure));
    EXPECT_EQ(failure, IpcListenFailure::kServed);
    // A clean end leaves nothing that a later start could take for a left lock.
    listener.Close();
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
    testing::internal::CaptureStderr();
    IpcListener later;
    EXPECT_TRUE(later.Listen(path, &error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeftLock, ::testing::ValuesIn(kLeftLocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Something in the lock file's place that a listener may not remove: the endpoint is not
// served, and the failure is no holder's, so that its program can tell the two apart.
struct BlockedLockCase {
    const char* name;
    void (*block)(const std::string& lockPath);
    const char* said;  // in the error
};

const BlockedLockCase kBlockedLocks[] = {
    {"FolderWithAFile",
     [](const std::string& lock) {
         ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
         WriteWholeFile(lock + "/kept", "somebody's");
     },
     " is a folder that is not empty; it must be removed"},
    {"FolderWithAFolder",
     [](const std::string& lock) {
         ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
         ASSERT_EQ(::mkdir((lock + "/kept").c_str(), 0700), 0);
     },
     " is a folder that is not empty; it must be removed"},
};

class BlockedLock : public ::testing::TestWithParam<BlockedLockCase> {};

TEST_P(BlockedLock, IsAnErrorThatRemovesNothing) {
    const BlockedLockCase& c = GetParam();
    TempFolder dir("morlec-ipc");
    const std::string path = dir.File("endpoint");
    const std::string lockPath = path + ".lock";
    c.block(lockPath);
    IpcListener listener;
    std::string error;
    IpcListenFailure failure = IpcListenFailure::kNone;
    EXPECT_FALSE(listener.Listen(path, &error, &failure));
    EXPECT_EQ(failure, IpcListenFailure::kError);
    EXPECT_EQ(error, lockPath + c.said);
    // What the folder held is still there, and no socket was made beside it.
    struct stat st {};
    ASSERT_EQ(::lstat((lockPath + "/kept").c_str(), &st), 0);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"endpoint.lock"});
    // Once it is gone, the endpoint is served as any other.
    std::filesystem::remove_all(lockPath);
    EXPECT_TRUE(listener.Listen(path, &error, &failure)) << error;
    EXPECT_EQ(failure, IpcListenFailure::kNone);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockedLock, ::testing::ValuesIn(kBlockedLocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Listener, AHolderThatCannotAnswerStillHoldsTheEndpoint) {
    ASSERT_TRUE(m_listener.Listen(m_path));
    // Nobody accepts: the backlog fills, as in front of a stopped or hung server.
    std::vector<int> waiting;
    for (int i = 0; i < 200; ++i) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, m_path.data(), m_path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    ASSERT_LT(waiting.size(), 200u) << "the backlog never filled";

    // A client gives up after its timeout instead of waiting for room.
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_FALSE(IpcConnect(m_path, &error, 300).IsValid());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 5s);

    // Another server is refused by the lock, and also when the lock file was removed under
    // the holder: its look at the socket does not wait and finds it listened.
    IpcListener second;
    IpcListenFailure failure = IpcListenFailure::kNone;
    EXPECT_FALSE(second.Listen(m_path, &error, &failure));
    EXPECT_EQ(failure, IpcListenFailure::kServed);
    ASSERT_EQ(::unlink((m_path + ".lock").c_str()), 0);
    IpcListener third;
    failure = IpcListenFailure::kNone;
    EXPECT_FALSE(third.Listen(m_path, &error, &failure));
    EXPECT_EQ(failure, IpcListenFailure::kServed);
    EXPECT_EQ(error, m_path + " is already served by a running process");
    for (int fd : waiting) ::close(fd);
}

TEST_F(Listener, AFileInTheWayIsAnErrorNotAnotherOwner) {
    WriteWholeFile(m_path, "not a socket");
    std::string error;
    IpcListenFailure failure = IpcListenFailure::kNone;
    EXPECT_FALSE(m_listener.Listen(m_path, &error, &failure));
    EXPECT_EQ(failure, IpcListenFailure::kError);
    // Its lock went with the failure, so the next try is not told of a left lock.
    EXPECT_NE(::access((m_path + ".lock").c_str(), F_OK), 0);
}

}  // namespace
