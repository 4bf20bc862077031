#include "platform/ipc/server.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

namespace {

using namespace std::chrono_literals;

// Small caps, so that a client that does not read reaches them within the socket's own
// buffer and a test takes well under a second.
// Two connections at most, and a short frame deadline, so the caps show at once.
constexpr IpcServerLimits kLimits{1024, {256u * 1024u, 100000, 64u * 1024u, 300ms}, 2, 200};

// Echoes every frame; "bye" is answered and ends the connection, "stop" is answered and
// stops the server from the session's own thread once the answer is out.
class EchoSession : public IpcSession {
public:
    EchoSession(IpcConnection& connection, IpcServer*& server, std::atomic<int>& ended)
        : m_connection(connection), m_server(server), m_ended(ended) {}

    bool OnFrame(std::string& frame) override {
        if (!m_connection.Outbox().Reply(frame)) return false;
        if (frame == "stop") {
            m_connection.Outbox().WaitSent(10s);
            m_server->RequestStop();
        }
        return frame != "bye";
    }
    void OnEnd() override { ++m_ended; }

private:
    IpcConnection& m_connection;
    IpcServer*& m_server;
    std::atomic<int>& m_ended;
};

class ServerTest : public ::testing::Test {
protected:
    virtual IpcServerLimits Limits() const { return kLimits; }
    void SetUp() override {
        ASSERT_TRUE(m_listener.Listen(m_path));
        m_server = std::make_unique<IpcServer>(
            m_listener, Limits(),
            [this](IpcConnection& connection) {
                connection.Outbox().Post(std::string("hello"));
                return std::make_unique<EchoSession>(connection, m_raw, m_ended);
            },
            [this](const IpcOutbox::Drop& drop) {
                std::lock_guard lock(m_mutex);
                m_drops.push_back(drop);
            });
        m_raw = m_server.get();
        m_server->Start();
    }
    void TearDown() override { m_server.reset(); }

    // A client that has read the server's greeting.
    IpcSocket Connect() {
        IpcSocket socket = IpcConnect(m_path);
        EXPECT_TRUE(socket.IsValid());
        socket.SetReceiveTimeout(10000);
        std::string hello;
        EXPECT_TRUE(socket.RecvFrame(hello));
        EXPECT_EQ(hello, "hello");
        return socket;
    }
    static bool Exchange(IpcSocket& socket, const std::string& text) {
        std::string answer;
        return socket.SendFrame(text) && socket.RecvFrame(answer) && answer == text;
    }
    size_t Drops() {
        std::lock_guard lock(m_mutex);
        return m_drops.size();
    }

    TempFolder m_dir{"morlec-ipc"};
    std::string m_path = m_dir.File("endpoint");
    IpcListener m_listener;
    std::atomic<int> m_ended{0};
    IpcServer* m_raw = nullptr;
    std::unique_ptr<IpcServer> m_server;
    std::mutex m_mutex;
    std::vector<IpcOutbox::Drop> m_drops;  // guarded by m_mutex
};

TEST_F(ServerTest, AClientThatDoesNotReadIsDroppedAndHoldsUpNobody) {
    IpcSocket reading = Connect();
    IpcSocket idle = Connect();
    ASSERT_TRUE(PollUntil([&] {
        size_t open = 0;
        m_server->ForEach([&](IpcConnection&) { ++open; });
        return open == 2;
    }));
    constexpr size_t kFrames = 400, kSize = 4000;  // far beyond the cap and a socket's buffer
    std::vector<std::string> got;
    std::atomic<size_t> received{0};
    std::thread reader([&] {
        std::string frame;
        while (got.size() < kFrames && reading.RecvFrame(frame)) {
            got.push_back(frame);
            ++received;
        }
    });
    // Posting never waits, so the test lets the reading client keep up, as a client that
    // reads does, while the idle one falls behind.
    constexpr size_t kRound = 16;
    for (size_t i = 0; i < kFrames; ++i) {
        const auto frame =
            std::make_shared<const std::string>(std::to_string(i) + ':' + std::string(kSize, 'x'));
        m_server->ForEach([&](IpcConnection& connection) { connection.Outbox().Post(frame); });
        if ((i + 1) % kRound == 0 && !PollUntil([&] { return received == i + 1; })) {
            ADD_FAILURE() << "the reading client fell behind at frame " << i;
            reading.Shutdown();
            break;
        }
    }
    reader.join();
    ASSERT_EQ(got.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) EXPECT_TRUE(got[i].starts_with(std::to_string(i) + ':'));
    EXPECT_EQ(Drops(), 1u);
    // The idle client's connection ended; the reading one is still served.
    std::string frame;
    while (idle.RecvFrame(frame)) {
    }
    EXPECT_TRUE(Exchange(reading, "still here"));
}

TEST_F(ServerTest, AFrameBeyondTheCapEndsOnlyItsConnection) {
    IpcSocket greedy = Connect();
    IpcSocket good = Connect();
    ASSERT_TRUE(greedy.SendFrame(std::string(kLimits.maxFrame + 1, 'x')));
    std::string frame;
    EXPECT_FALSE(greedy.RecvFrame(frame));
    EXPECT_TRUE(PollUntil([&] { return m_ended == 1; }));
    EXPECT_TRUE(Exchange(good, std::string(kLimits.maxFrame, 'y')));
}

TEST_F(ServerTest, TheConnectionCapAndTheFrameDeadlineHold) {
    IpcSocket stalled = Connect();
    IpcSocket good = Connect();
    // Beyond the cap: closed at once, without the greeting.
    IpcSocket third = IpcConnect(m_path);
    ASSERT_TRUE(third.IsValid());
    third.SetReceiveTimeout(10000);
    std::string frame;
    EXPECT_FALSE(third.RecvFrame(frame));
    // Half a frame, then nothing: the connection ends at the deadline.
    const std::string half = std::string("\x08\x00\x00\x00", 4) + "half";
    ASSERT_TRUE(stalled.SendAll(half.data(), half.size()));
    EXPECT_FALSE(stalled.RecvFrame(frame));
    EXPECT_TRUE(PollUntil([&] { return m_ended == 1; }));
    EXPECT_TRUE(Exchange(good, "served"));
}

TEST_F(ServerTest, AnswersQueuedBeforeASessionEndsStillGoOut) {
    IpcSocket client = Connect();
    ASSERT_TRUE(Exchange(client, "bye"));
    std::string frame;
    EXPECT_FALSE(client.RecvFrame(frame));
    EXPECT_TRUE(PollUntil([&] { return m_ended == 1; }));
}

TEST_F(ServerTest, StopsWithoutItsEndpointFileAndEndsEveryConnection) {
    IpcSocket idle = Connect();
    // Nobody can connect to stop the server any more; it stops all the same.
    ASSERT_EQ(::unlink(m_path.c_str()), 0);
    m_server->Stop();
    std::string frame;
    EXPECT_FALSE(idle.RecvFrame(frame));
    EXPECT_EQ(m_ended, 1);
}

TEST_F(ServerTest, ASessionStopsTheServerAfterItsAnswer) {
    IpcSocket client = Connect();
    ASSERT_TRUE(Exchange(client, "stop"));
    std::string frame;
    EXPECT_FALSE(client.RecvFrame(frame));
    // The endpoint is gone with the listener.
    EXPECT_TRUE(PollUntil([&] { return ::access(m_path.c_str(), F_OK) != 0; }));
    EXPECT_FALSE(IpcConnect(m_path).IsValid());
}

// Standard error into a pipe while the object lives, so a test that holds every descriptor
// of the process can still read what the server said.
class StderrPipe {
public:
    StderrPipe() {
        EXPECT_EQ(::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK), 0);
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_pipe[1], 2);
    }
    ~StderrPipe() {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
    // Waits until text was said; what was said so far.
    std::string WaitFor(const std::string& text) {
        PollUntil([&] {
            // The pipe does not block: what is there is taken, then looked through.
            char buffer[512];
            ssize_t n;
            while ((n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0)
                m_said.append(buffer, static_cast<size_t>(n));
            return m_said.find(text) != std::string::npos;
        });
        return m_said;
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    std::string m_said;
};

TEST_F(ServerTest, AnAcceptThatRunsOutOfDescriptorsWaitsAndTheEndpointStays) {
    IpcSocket served = Connect();
    // The client's socket exists before the descriptors run out; connecting needs none.
    IpcSocket waiting(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(waiting.IsValid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, m_path.data(), m_path.size());
    StderrPipe said;

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    for (int fd; (fd = ::dup(0)) >= 0;) held.push_back(fd);
    const int connected = ::connect(waiting.Fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const std::string out = said.WaitFor("cannot take new clients");
    // Out of descriptors: the endpoint is still there. (Nothing is exchanged meanwhile: the
    // sanitizers' checks of a virtual call need a descriptor of their own.)
    const bool endpointStayed = ::access(m_path.c_str(), F_OK) == 0;
    for (int fd : held) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(connected, 0);
    EXPECT_NE(out.find("cannot take new clients"), std::string::npos) << out;
    EXPECT_TRUE(endpointStayed);
    EXPECT_TRUE(Exchange(served, "still"));
    // Once descriptors are free, the waiting client is taken and served like any other.
    waiting.SetReceiveTimeout(10000);
    std::string hello;
    EXPECT_TRUE(waiting.RecvFrame(hello));
    EXPECT_EQ(hello, "hello");
    EXPECT_TRUE(Exchange(waiting, "served"));
    EXPECT_NE(said.WaitFor("takes new clients again").find("takes new clients again"),
              std::string::npos);
    served.Close();
    ASSERT_TRUE(PollUntil([&] { return m_listener.OpenConnections() == 1; }));
    IpcSocket later = Connect();
    EXPECT_TRUE(Exchange(later, "later"));
}

// A server whose clients must not hold a connection while sending nothing.
class IdleServerTest : public ServerTest {
protected:
    IpcServerLimits Limits() const override {
        IpcServerLimits limits = kLimits;
        limits.idleTimeoutMs = 200;
        return limits;
    }
};

TEST_F(IdleServerTest, AClientThatSendsNothingIsDroppedAndFreesItsPlace) {
    IpcSocket silent = Connect();
    IpcSocket other = Connect();
    const auto start = std::chrono::steady_clock::now();
    std::string frame;
    EXPECT_FALSE(silent.RecvFrame(frame));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_TRUE(PollUntil([&] { return m_listener.OpenConnections() == 0; }));
    // Both places are free again, within the cap of two.
    IpcSocket one = Connect();
    IpcSocket two = Connect();
    EXPECT_TRUE(Exchange(one, "one"));
    EXPECT_TRUE(Exchange(two, "two"));
}

}  // namespace
