#include "sim/wincc/outbox.h"

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using wsim::Outbox;

// Small limits, so that a peer that does not read reaches them within the socket's own
// buffer of a few hundred KiB and a test takes well under a second.
constexpr Outbox::Limits kLimits{256u * 1024u, 64u * 1024u, 300ms};

// An outbox whose writer sends to one end of a socket pair; the test is the peer.
class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        server = IpcSocket(fds[0]);
        peer = IpcSocket(fds[1]);
        peer.SetReceiveTimeout(10000);
        writer = std::thread([this] { outbox.Run(server); });
    }
    void TearDown() override {
        outbox.Close();
        server.Shutdown();
        if (writer.joinable()) writer.join();
    }

    // A frame of size bytes that tells its place in a sequence.
    static std::string Frame(size_t index, size_t size) {
        std::string frame = std::to_string(index) + ':';
        frame.resize(size, 'x');
        return frame;
    }

    Outbox outbox{kLimits};
    IpcSocket server;
    IpcSocket peer;
    std::thread writer;
};

TEST_F(OutboxTest, AReadingPeerGetsAnAnswerManyTimesTheCapWholeAndInOrder) {
    constexpr size_t kFrames = 200, kSize = 20000;  // 4 MB: sixteen times the cap
    std::vector<std::string> got;
    std::thread reader([&] {
        std::string frame;
        while (got.size() < kFrames && peer.RecvFrame(frame)) got.push_back(frame);
    });
    for (size_t i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(outbox.Reply(Frame(i, kSize)));
        EXPECT_LE(outbox.Waiting(), kLimits.replyRoomBytes + kSize + 4);
    }
    reader.join();
    ASSERT_EQ(got.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) EXPECT_EQ(got[i], Frame(i, kSize));
    EXPECT_FALSE(outbox.Dropped());
}

TEST_F(OutboxTest, NotificationsToAPeerThatDoesNotReadNeverWaitAndDropIt) {
    const auto start = std::chrono::steady_clock::now();
    size_t posted = 0;
    // Far more than the cap and the socket's buffer together: the peer must be dropped
    // long before the end.
    while (!outbox.Dropped() && posted < 4000) {
        outbox.Notify(Frame(posted++, 4000));
        EXPECT_LE(outbox.Waiting(), kLimits.holdBytes);
    }
    EXPECT_TRUE(outbox.Dropped());
    EXPECT_LT(posted, 4000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // The writer ends (a send in progress at the drop fails), holding nothing, and the peer
    // sees the end of the stream after what was sent (if the writer started before the drop
    // at all).
    writer.join();
    EXPECT_EQ(outbox.Waiting(), 0u);
    std::string frame;
    size_t received = 0;
    while (peer.RecvFrame(frame)) EXPECT_EQ(frame, Frame(received++, 4000));
    EXPECT_LT(received, posted);
    EXPECT_FALSE(outbox.Reply("late"));
}

TEST_F(OutboxTest, AnAnswerForAPeerThatMakesNoRoomDropsItAfterTheWait) {
    size_t posted = 0;
    bool queued = true;
    while (queued && posted < 4000) queued = outbox.Reply(Frame(posted++, 4000));
    EXPECT_FALSE(queued);
    EXPECT_TRUE(outbox.Dropped());
    writer.join();
    std::string frame;
    while (peer.RecvFrame(frame)) {
    }
}

TEST_F(OutboxTest, CloseSendsWhatIsQueuedFirst) {
    for (size_t i = 0; i < 3; ++i) outbox.Notify(Frame(i, 10));
    outbox.Close();
    writer.join();
    std::string frame;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(peer.RecvFrame(frame));
        EXPECT_EQ(frame, Frame(i, 10));
    }
    EXPECT_FALSE(outbox.Dropped());
}

}  // namespace
