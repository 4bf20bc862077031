#include "platform/ipc/outbox.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Push = IpcOutbox::Push;

constexpr size_t kHead = IpcOutbox::kHeadBytes;

// What the outbox reported when it dropped its client.
struct Reports {
    std::mutex m_mutex;
    std::vector<IpcOutbox::Drop> drops;

    IpcOutbox::DropReport Sink() {
        return [this](const IpcOutbox::Drop& drop) {
            std::lock_guard lock(m_mutex);
            drops.push_back(drop);
        };
    }
    size_t Count() {
        std::lock_guard lock(m_mutex);
        return drops.size();
    }
};

// ---- Caps, without a writer: what is posted stays queued -----------------------------------

struct BoundCase {
    const char* name;
    size_t holdFrames;
    size_t holdBytes;
    std::vector<size_t> sizes;  // posted in this order
    std::vector<Push> results;
};

class OutboxBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(OutboxBoundTest, TakesWhatFitsAndDropsTheClientAtTheFirstFrameBeyond) {
    const BoundCase& c = GetParam();
    Reports reports;
    IpcOutbox outbox({c.holdBytes, c.holdFrames, c.holdBytes, 0ms}, reports.Sink());
    std::vector<Push> results;
    for (size_t size : c.sizes) results.push_back(outbox.Post(std::string(size, 'x')));
    EXPECT_EQ(results, c.results);
    const bool dropped =
        std::find(c.results.begin(), c.results.end(), Push::kDropped) != c.results.end();
    EXPECT_EQ(outbox.Dropped(), dropped);
    EXPECT_EQ(reports.Count(), dropped ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutboxBoundTest,
    ::testing::Values(
        BoundCase{"FrameCount", 2, 1000, {1, 1, 1}, {Push::kQueued, Push::kQueued, Push::kDropped}},
        // Each frame counts with its length head.
        BoundCase{"BytesWithHeads",
                  10,
                  100,
                  {60 - kHead, 40 - kHead, 1},
                  {Push::kQueued, Push::kQueued, Push::kDropped}},
        // A frame beyond the byte cap still goes to an empty outbox, and fills it.
        BoundCase{"LargeFrameAlone", 10, 100, {500, 1}, {Push::kQueued, Push::kDropped}},
        // Once dropped, the outbox takes nothing more.
        BoundCase{
            "ClosedAfterDrop", 1, 1000, {1, 1, 1}, {Push::kQueued, Push::kDropped, Push::kClosed}}),
    [](const auto& info) { return info.param.name; });

TEST(OutboxReportTest, TellsWhatWaitedWhenTheClientWasDropped) {
    Reports reports;
    IpcOutbox outbox({100, 10, 100, 0ms}, reports.Sink());
    ASSERT_EQ(outbox.Post(std::string(30, 'a')), Push::kQueued);
    ASSERT_EQ(outbox.Post(std::string(30, 'b')), Push::kQueued);
    EXPECT_EQ(outbox.Frames(), 2u);
    EXPECT_EQ(outbox.Waiting(), 2 * (30 + kHead));
    ASSERT_EQ(outbox.Post(std::string(40, 'c')), Push::kDropped);
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.drops[0].cause, IpcOutbox::Cause::kPosted);
    EXPECT_EQ(reports.drops[0].frames, 2u);
    EXPECT_EQ(reports.drops[0].bytes, 2 * (30 + kHead));
    // A dropped client holds nothing.
    EXPECT_EQ(outbox.Waiting(), 0u);
    EXPECT_FALSE(outbox.Reply("late"));
}

// ---- The writer, to one end of a socket pair; the test is the peer --------------------------

// Small limits, so that a peer that does not read reaches them within the socket's own
// buffer of a few hundred KiB and a test takes well under a second.
constexpr IpcOutbox::Limits kLimits{256u * 1024u, 100000, 64u * 1024u, 300ms};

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

    Reports reports;
    IpcOutbox outbox{kLimits, reports.Sink()};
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
        EXPECT_LE(outbox.Waiting(), kLimits.replyRoomBytes + kSize + kHead);
    }
    reader.join();
    ASSERT_EQ(got.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) EXPECT_EQ(got[i], Frame(i, kSize));
    EXPECT_FALSE(outbox.Dropped());
    EXPECT_TRUE(outbox.WaitSent(10s));
}

// A source that paces itself to a peer that reads, however much slower than the source, never
// gets it dropped: it is held while half the cap waits, and goes on as the peer reads.
TEST_F(OutboxTest, PacedPostsToAReadingPeerNeverDropIt) {
    constexpr size_t kFrames = 400, kSize = 4000;  // 1.6 MB: six times the cap
    std::vector<std::string> got;
    std::thread reader([&] {
        std::string frame;
        while (got.size() < kFrames && peer.RecvFrame(frame)) {
            got.push_back(frame);
            // A slow reader: a pause now and then.
            if (got.size() % 50 == 0) std::this_thread::sleep_for(10ms);
        }
    });
    for (size_t i = 0; i < kFrames; ++i) {
        outbox.Pace(kSize, 300ms);
        ASSERT_EQ(outbox.Post(Frame(i, kSize)), Push::kQueued) << i;
        EXPECT_LE(outbox.Waiting(), kLimits.holdBytes / 2 + kSize + kHead);
    }
    reader.join();
    ASSERT_EQ(got.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) EXPECT_EQ(got[i], Frame(i, kSize));
    EXPECT_EQ(reports.Count(), 0u);
}

// A peer that does not read is still dropped: the pace gives up once the peer took nothing
// for its stall, and the posts after it find no room.
TEST_F(OutboxTest, PacedPostsToAPeerThatDoesNotReadGiveUpAndDropIt) {
    size_t posted = 0;
    while (!outbox.Dropped() && posted < 4000) {
        outbox.Pace(4000, 50ms);
        outbox.Post(Frame(posted++, 4000));
    }
    EXPECT_TRUE(outbox.Dropped());
    EXPECT_LT(posted, 4000u);
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.drops[0].cause, IpcOutbox::Cause::kPosted);
}

TEST_F(OutboxTest, PostedFramesToAPeerThatDoesNotReadNeverWaitAndDropIt) {
    const auto start = std::chrono::steady_clock::now();
    size_t posted = 0;
    // Far more than the cap and the socket's buffer together: the peer must be dropped
    // long before the end.
    while (!outbox.Dropped() && posted < 4000) {
        outbox.Post(Frame(posted++, 4000));
        EXPECT_LE(outbox.Waiting(), kLimits.holdBytes);
    }
    EXPECT_TRUE(outbox.Dropped());
    EXPECT_LT(posted, 4000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.drops[0].cause, IpcOutbox::Cause::kPosted);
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
    EXPECT_FALSE(outbox.WaitSent(0ms));
}

TEST_F(OutboxTest, AnAnswerForAPeerThatMakesNoRoomDropsItAfterTheWait) {
    size_t posted = 0;
    bool queued = true;
    while (queued && posted < 4000) queued = outbox.Reply(Frame(posted++, 4000));
    EXPECT_FALSE(queued);
    EXPECT_TRUE(outbox.Dropped());
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.drops[0].cause, IpcOutbox::Cause::kAnswer);
    writer.join();
    std::string frame;
    while (peer.RecvFrame(frame)) {
    }
}

TEST_F(OutboxTest, CloseSendsWhatIsQueuedFirst) {
    for (size_t i = 0; i < 3; ++i) outbox.Post(Frame(i, 10));
    outbox.Close();
    writer.join();
    std::string frame;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(peer.RecvFrame(frame));
        EXPECT_EQ(frame, Frame(i, 10));
    }
    EXPECT_FALSE(outbox.Dropped());
    EXPECT_EQ(outbox.Post(Frame(3, 10)), Push::kClosed);
}

TEST_F(OutboxTest, OneFramePostedToManyOutboxesReachesEachReadingPeer) {
    IpcOutbox other(kLimits, reports.Sink());
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    IpcSocket otherServer(fds[0]);
    IpcSocket otherPeer(fds[1]);
    otherPeer.SetReceiveTimeout(10000);
    std::thread otherWriter([&] { other.Run(otherServer); });
    const auto event = std::make_shared<const std::string>("event");
    ASSERT_EQ(outbox.Post(event), Push::kQueued);
    ASSERT_EQ(other.Post(event), Push::kQueued);
    std::string frame;
    ASSERT_TRUE(peer.RecvFrame(frame));
    EXPECT_EQ(frame, "event");
    ASSERT_TRUE(otherPeer.RecvFrame(frame));
    EXPECT_EQ(frame, "event");
    other.Close();
    otherWriter.join();
}

}  // namespace
