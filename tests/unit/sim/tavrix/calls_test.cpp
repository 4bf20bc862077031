/*
 * Checks the call table that numbers raised calls from 1 and closes them by id. Raise reports an
 * older call of the same id that is still open, Close ends the open calls of the id and returns
 * their numbers in rising order, and List prints every call with its final state, closed ones
 * included.
 */
#include "sim/tavrix/calls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using State = TavrixCall::State;

// Keeps only text ended by a line feed, so finding six lines also shows that List ends its last
// one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(TavrixCallTableTest, ClosesExactlyTheOpenCallsOfAnIdInTheOrderRaised) {
    TavrixCallTable table;
    table.Raise("a", "r", "t", "Morlec", 1);  // 1
    table.Raise("b", "r", "t", "Morlec", 1);  // 2
    table.Raise("a", "r", "t", "Morlec", 1);  // 3, while 1 is open
    table.Raise("c", "r", "t", "Morlec", 1);  // 4
    table.Raise("a", "r", "t", "Morlec", 1);  // 5, while 1 and 3 are open
    EXPECT_EQ(table.Close("a", State::kAborted, ""), (std::vector<unsigned>{1, 3, 5}));
    EXPECT_TRUE(table.Close("a", State::kGone, "").empty());
    // Raised again once nothing of the id is open: no note, and only the new call closes.
    EXPECT_EQ(table.Raise("a", "r", "t", "Morlec", 1).stillOpen, 0u);  // 6
    EXPECT_EQ(table.Close("a", State::kAcknowledged, "client"), (std::vector<unsigned>{6}));
    EXPECT_EQ(table.Close("b", State::kAcknowledged, "Meier"), (std::vector<unsigned>{2}));
    EXPECT_TRUE(table.Close("unknown", State::kGone, "").empty());

    const auto lines = Lines(table.List());
    ASSERT_EQ(lines.size(), 6u);
    const char* expected[] = {"1\taborted\ta", "2\tacknowledged\tb", "3\taborted\ta",
                              "4\traised\tc",  "5\taborted\ta",      "6\tacknowledged\ta"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with(expected[i])) << lines[i];
    }
    // The note names the newest open call: call 5 points to 3 although 1 is open too.
    EXPECT_TRUE(lines[2].ends_with("\traised again while 1 open"));
    EXPECT_TRUE(lines[4].ends_with("\traised again while 3 open"));
    EXPECT_TRUE(lines[5].ends_with("\tclient\t"));
}

TEST(TavrixCallTableTest, ManyClosedCallsLeaveTheNewestOpenOneToBeNoted) {
    // Ids that differ only in a byte, and a large table of closed calls before them.
    TavrixCallTable table;
    for (unsigned i = 0; i < 2000; ++i) {
        const std::string id = "SRV:" + std::to_string(i);
        table.Raise(id, "r", "t", "Morlec", 0);
        ASSERT_EQ(table.Close(id, State::kGone, "").size(), 1u);
    }
    // The loop used numbers 1 to 2000, so these calls get 2001 to 2003. The explicit length keeps
    // the zero byte and the byte after it, where a plain C string would end at x.
    table.Raise(std::string("x\0y", 3), "r", "t", "Morlec", 0);
    EXPECT_EQ(table.Raise(std::string("x\0z", 3), "r", "t", "Morlec", 0).stillOpen, 0u);
    EXPECT_EQ(table.Raise(std::string("x\0y", 3), "r", "t", "Morlec", 0).stillOpen, 2001u);
    EXPECT_EQ(table.Close(std::string("x\0y", 3), State::kGone, ""),
              (std::vector<unsigned>{2001, 2003}));
}

}  // namespace
