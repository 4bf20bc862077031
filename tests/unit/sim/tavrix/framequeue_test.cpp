/*
 * Checks the two bounds of a frame queue, its order, and how closing ends it. A table of cases
 * adds frames to a fresh queue and compares the answer to each one. Two further tests take frames
 * out again: one thread fills and drains the queue, then a second thread blocks in Take until
 * Close releases it with a null frame.
 */
#include "sim/tavrix/framequeue.h"

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Push = TavrixFrameQueue::Push;

// Parentheses select the string constructor of count and character, so Frame(2, 'b') holds "bb"
// and counts as two bytes.
TavrixFrameQueue::Frame Frame(size_t size, char fill = 'x') {
    return std::make_shared<const std::string>(size, fill);
}

struct BoundCase {
    const char* name;
    size_t maxFrames;
    size_t maxBytes;
    std::vector<size_t> sizes;  // added in this order
    std::vector<Push> results;
};

class FrameQueueBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(FrameQueueBoundTest, TakesWhatFitsAndRefusesTheRest) {
    const BoundCase& c = GetParam();
    TavrixFrameQueue queue(c.maxFrames, c.maxBytes);
    std::vector<Push> results;
    for (size_t size : c.sizes) results.push_back(queue.Add(Frame(size)));
    EXPECT_EQ(results, c.results);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameQueueBoundTest,
    ::testing::Values(
        BoundCase{"FrameCount", 2, 1000, {1, 1, 1}, {Push::Queued, Push::Queued, Push::Full}},
        BoundCase{"Bytes", 10, 100, {60, 40, 1}, {Push::Queued, Push::Queued, Push::Full}},
        // A refused frame leaves room for a smaller one.
        BoundCase{
            "SmallerAfterRefusal", 10, 100, {60, 50, 40}, {Push::Queued, Push::Full, Push::Queued}},
        // A frame beyond the byte bound still goes to an empty queue, and fills it.
        BoundCase{"LargeFrameAlone", 10, 100, {500, 1}, {Push::Queued, Push::Full}}),
    [](const auto& info) { return info.param.name; });

TEST(FrameQueueTest, KeepsOrderAndFreesRoomAsFramesAreTaken) {
    TavrixFrameQueue queue(2, 1000);
    ASSERT_EQ(queue.Add(Frame(1, 'a')), Push::Queued);
    ASSERT_EQ(queue.Add(Frame(2, 'b')), Push::Queued);
    EXPECT_EQ(queue.Add(Frame(1, 'c')), Push::Full);
    EXPECT_EQ(queue.Frames(), 2u);
    // One byte of "a" plus two of "bb"; the refused "c" must not be counted.
    EXPECT_EQ(queue.Bytes(), 3u);
    EXPECT_EQ(*queue.Take(), "a");
    ASSERT_EQ(queue.Add(Frame(1, 'c')), Push::Queued);
    EXPECT_EQ(*queue.Take(), "bb");
    EXPECT_EQ(*queue.Take(), "c");
    EXPECT_EQ(queue.Bytes(), 0u);
}

TEST(FrameQueueTest, CloseWakesAWaitingTakeAndEndsTheQueue) {
    TavrixFrameQueue queue(4, 1000);
    auto taken = std::async(std::launch::async, [&] { return queue.Take(); });
    // The timeout shows that Take blocks on an empty queue instead of returning null. Should the
    // thread start late, Take meets a closed queue and still returns null.
    EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_TRUE(queue.Close());
    ASSERT_EQ(taken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(taken.get(), nullptr);
    EXPECT_FALSE(queue.Close());
    EXPECT_EQ(queue.Add(Frame(1)), Push::Closed);
    EXPECT_EQ(queue.Take(), nullptr);
}

}  // namespace
