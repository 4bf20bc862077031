/*
 * Runs a small command table over a Counter and checks what a user would read: the result of a
 * command, the usage line, the refusal or the help. SimRunControl looks up the first word, checks
 * the number of words after it and then calls the table's function, whose result carries the
 * success flag and the text.
 */
#include "sim/common/controltable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Counter {
    int value = 0;
};

// Shows the three ways a command can end: "x" makes the dispatcher print the usage line, "0" gives
// an error text of its own, and another word adds its length, so "abc" gives 3.
SimControlResult Add(Counter& counter, const SimControlArgs& args) {
    if (args[0] == "x") return SimControlResult::WrongArguments();
    if (args[0] == "0") return SimControlResult::Error("add: nothing to add");
    counter.value += static_cast<int>(args[0].size());
    return SimControlResult::Done("now " + std::to_string(counter.value) + "\n");
}

SimControlResult Show(Counter& counter, const SimControlArgs&) {
    return SimControlResult::Done(std::to_string(counter.value) + "\n");
}

constexpr SimControlCommand<Counter> kTable[] = {
    {"add", "WORD [WORD]", "add the length of WORD", 1, 2, Add},
    {"show", "", "show the sum", 0, 0, Show},
    {"a-command-with-a-long-name", "AND ARGUMENTS", "first line\nsecond line", 0, kSimAnyCount,
     Show},
};
constexpr SimControlNaming kNaming{"counter", "ctl "};

TEST(SimControlTable, DispatchesByNameAndChecksTheArguments) {
    struct Case {
        std::vector<std::string> words;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {{"add", "abc"}, true, "now 3\n"},
        {{"show"}, true, "3\n"},
        {{"show", "more"}, false, "usage: ctl show\n"},
        {{"add"}, false, "usage: ctl add WORD [WORD]\n"},
        {{"add", "a", "b", "c"}, false, "usage: ctl add WORD [WORD]\n"},
        {{"add", "x"}, false, "usage: ctl add WORD [WORD]\n"},
        {{"add", "0"}, false, "add: nothing to add\n"},
        {{"Add", "abc"}, false, "unknown command \"Add\" (see counter --help)\n"},
        {{}, false, "no command\n"},
    };
    // One counter serves all the cases in order. Only the first adds to it, so "show" prints 3,
    // and a final value of 3 proves that no refused command changed it.
    Counter counter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        const SimControlResult result = SimRunControl<Counter>(kTable, kNaming, counter, c.words);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.text, c.text);
    }
    EXPECT_EQ(counter.value, 3);
    EXPECT_NE(SimFindControl<Counter>(kTable, "show"), nullptr);
    EXPECT_EQ(SimFindControl<Counter>(kTable, "sho"), nullptr);
}

// The 21 characters of the "add" entry are padded to column 24. An entry too long for that stands
// on its own line, with its help lines indented below.
TEST(SimControlTable, HelpComesFromTheTable) {
    EXPECT_EQ(SimControlHelp<Counter>(kTable, kNaming, 24),
              "  ctl add WORD [WORD]   add the length of WORD\n"
              "  ctl show              show the sum\n"
              "  ctl a-command-with-a-long-name AND ARGUMENTS\n"
              "                        first line\n"
              "                        second line\n");
}

}  // namespace
