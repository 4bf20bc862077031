#include "platform/trace/linebuilder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// How the lines come: as whole texts, or a character at a time; "|" in a step list marks
// a new line block.
struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::string printed;  // segments, each new line marked with "<TS>"
};

std::string Assemble(const std::vector<std::string>& steps, bool perCharacter) {
    std::string printed;
    CLineBuilder lines([&](const std::string& segment, bool newLine) {
        printed += (newLine ? "<TS>" : "") + segment;
    });
    for (const std::string& step : steps) {
        if (step == "|") {
            lines.NewBlock();
        } else if (perCharacter) {
            for (char c : step) lines.AddChar(c);
        } else {
            lines.Add(step);
        }
    }
    lines.Finish();
    return printed;
}

class LineBuilder : public ::testing::TestWithParam<Case> {};

TEST_P(LineBuilder, PrintsCompletedLines) {
    const Case& c = GetParam();
    EXPECT_EQ(Assemble(c.steps, false), c.printed) << "as texts";
    EXPECT_EQ(Assemble(c.steps, true), c.printed) << "per character";
}

const Case kCases[] = {
    {"OneLine", {"|", "abc\n"}, "<TS>abc\n"},
    {"TextsJoinUntilLineEnd", {"|", "ab", "c\n"}, "<TS>abc\n"},
    {"TwoLinesInOneText", {"|", "a\nb\n"}, "<TS>a\n<TS>b\n"},
    {"CrLfEndsALine", {"|", "a\r\n", "|", "b\r\n"}, "<TS>a\r\n<TS>b\r\n"},
    {"CrLfTabContinues", {"|", "a\r\n\tb\r\n"}, "<TS>a\r\n\tb\r\n"},
    {"ContinuationInNextText", {"a\r\n", "\tb\n"}, "<TS>a\r\n\tb\n"},
    {"NewBlockEndsContinuation", {"a\r\n", "|", "\tb\n"}, "<TS>a\r\n<TS>\tb\n"},
    {"LfTabIsNoContinuation", {"a\n\tb\n"}, "<TS>a\n<TS>\tb\n"},
    {"NewBlockFlushesUnfinishedLine", {"|", "abc", "|", "d\n"}, "<TS>abc\n<TS>d\n"},
    {"UnfinishedLineAtTheEnd", {"abc"}, "<TS>abc\n"},
    {"EmptyBlocksPrintNothing", {"|", "|"}, ""},
    {"Latin1BytesPass", {"\xfc\n"}, "<TS>\xfc\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineBuilder, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

TEST(LineBuilderText, ZeroByteEndsTheText) {
    EXPECT_EQ(Assemble({std::string("ab\0cd", 5), "\n"}, false), "<TS>ab\n");
}

}  // namespace
