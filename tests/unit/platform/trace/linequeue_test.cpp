/*
 * Checks the bounded queue between the threads that write trace lines and the one that takes them.
 * Push adds segments, each a new line or a continuation, and Take empties the queue. What goes
 * over the bound is dropped up to the next line that fits, and a line with the count stands in the
 * gap. The threaded test adds up lines shown and lines counted as dropped, which must give what
 * was pushed.
 */
#include "platform/trace/linequeue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Marks a continuation with a leading "+", so one string shows both the text and whether it starts
// a line.
std::vector<std::string> Texts(const std::vector<ViewerSegment>& segments) {
    std::vector<std::string> texts;
    for (const ViewerSegment& segment : segments)
        texts.push_back((segment.newLine ? "" : "+") + segment.text);
    return texts;
}

TEST(ViewerLineQueue, HoldsWhatFitsAndCountsTheLinesDroppedWhereTheyAreMissing) {
    CViewerLineQueue queue(300);
    EXPECT_TRUE(queue.Push({"s1 ", "eins", true}));  // the first wakes the taker
    // False is no refusal: the segment is held, but the queue was not empty, so the taker needs no
    // second wake.
    EXPECT_FALSE(queue.Push({"", "\tfortgesetzt", false}));
    EXPECT_FALSE(queue.Push({"s2 ", std::string(200, 'x'), true}));
    // No room for these: each whole line goes, continuation and all.
    EXPECT_FALSE(queue.Push({"s3 ", std::string(100, 'y'), true}));
    // With 222 bytes of stamps and text held, these 5 would fit; they go because their line went.
    EXPECT_FALSE(queue.Push({"", "\tzu y", false}));
    EXPECT_FALSE(queue.Push({"s4 ", std::string(100, 'z'), true}));
    EXPECT_EQ(Texts(queue.Take()),
              (std::vector<std::string>{"eins", "+\tfortgesetzt", std::string(200, 'x'),
                                        "... 2 lines dropped"}));

    // Room again after the take; a line that loses its continuation counts too.
    EXPECT_TRUE(queue.Push({"s5 ", std::string(200, 'a'), true}));
    // 203 bytes held plus these 100 pass 300.
    EXPECT_FALSE(queue.Push({"", std::string(100, 'b'), false}));
    EXPECT_FALSE(queue.Push({"", "\tnoch mehr", false}));
    EXPECT_FALSE(queue.Push({"s6 ", "danach", true}));
    const std::vector<ViewerSegment> taken = queue.Take();
    EXPECT_EQ(Texts(taken),
              (std::vector<std::string>{std::string(200, 'a'), "... 1 line dropped", "danach"}));
    // The drop line bears the stamp of the line after the gap.
    EXPECT_EQ(taken[1].stamp, "s6 ");
    EXPECT_TRUE(queue.Take().empty());

    // A line larger than the whole queue wakes the taker for its drop line alone.
    EXPECT_TRUE(queue.Push({"s7 ", std::string(1000, 'q'), true}));
    EXPECT_EQ(Texts(queue.Take()), std::vector<std::string>{"... 1 line dropped"});
}

TEST(ViewerLineQueue, WritersOnManyThreadsNeverHoldMoreThanTheBound) {
    constexpr size_t kBound = 64 * 1024;
    CViewerLineQueue queue(kBound);
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&queue] {
            for (int i = 0; i < 2000; ++i) queue.Push({"t ", std::string(1000, 'w'), true});
        });
    }
    size_t shown = 0;
    size_t dropped = 0;
    const auto count = [&] {
        size_t bytes = 0;
        for (const ViewerSegment& segment : queue.Take()) {
            bytes += segment.stamp.size() + segment.text.size();
            // The writers send only "w", so the prefix marks a drop line; stoul reads "12 lines
            // dropped" as 12.
            if (segment.text.rfind("... ", 0) == 0)
                dropped += std::stoul(segment.text.substr(4));
            else
                ++shown;
        }
        EXPECT_LE(bytes, kBound);
    };
    for (int round = 0; round < 200; ++round) count();
    for (std::thread& writer : writers) writer.join();
    // Collects what was pushed after the last round, which the sum below needs.
    count();
    EXPECT_EQ(shown + dropped, 8000u);
}

}  // namespace
