/*
 * Feeds texts to a CLineBuilder and compares the segments it hands to its callback, each marked
 * where the builder reports a new line. The same steps run as whole texts and one character at a
 * time and must print the same, so a line may not depend on how its text was cut. Finish comes
 * last, as a line may still be waiting for its end.
 */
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

// The callback appends to printed, so the order of the segments is checked along with their
// content. The string is declared before the builder because the callback holds a reference to it.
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
    // A last line without a line end must be out before printed is returned: the single step "abc"
    // gives "<TS>abc\n", with the end added.
    lines.Finish();
    return printed;
}

class LineBuilder : public ::testing::TestWithParam<Case> {};

TEST_P(LineBuilder, PrintsCompletedLines) {
    const Case& c = GetParam();
    EXPECT_EQ(Assemble(c.steps, false), c.printed) << "as texts";
    EXPECT_EQ(Assemble(c.steps, true), c.printed) << "per character";
}

// A tab continues the line only after CR LF: "a\r\n\tb\r\n" has one mark, "a\n\tb\n" has two. This
// also holds across two texts, unless a new block comes between them.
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

// A line longer than the cap goes out in pieces as it comes, each continuing the line; "|"
// in the printed text ends each segment.
struct PieceCase {
    const char* name;
    size_t cap;
    std::vector<std::string> steps;  // "|" marks a new line block
    std::string printed;
};

class LineBuilderPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(LineBuilderPieces, LongLinesGoOutInPiecesOfTheCap) {
    const PieceCase& c = GetParam();
    for (const bool perCharacter : {false, true}) {
        std::string printed;
        CLineBuilder lines(
            [&](const std::string& segment, bool newLine) {
                EXPECT_LE(segment.size(), c.cap + 1) << "a piece and at most its line end";
                printed += (newLine ? "<TS>" : "") + segment + "|";
            },
            c.cap);
        for (const std::string& step : c.steps) {
            if (step == "|") {
                lines.NewBlock();
            } else if (perCharacter) {
                for (char ch : step) lines.AddChar(ch);
            } else {
                lines.Add(step);
            }
        }
        lines.Finish();
        EXPECT_EQ(printed, c.printed) << (perCharacter ? "per character" : "as texts");
    }
}

// With cap 4, "abcdefghij\n" goes out as "abcd", "efgh" and "ij\n", and only the first is marked.
// Where the text fills the cap exactly, as "defg" does, the line end follows as a segment of its
// own.
const PieceCase kPieceCases[] = {
    {"LongLine", 4, {"abcdefghij\n"}, "<TS>abcd|efgh|ij\n|"},
    {"LineOfTheCap", 4, {"abc\n", "defg\n"}, "<TS>abc\n|<TS>defg|\n|"},
    {"PiecesBeforeTheEnd", 4, {"abcdefgh", "x\n"}, "<TS>abcd|efgh|x\n|"},
    {"NewBlockEndsAPiecedLine", 4, {"abcd", "|", "e\n"}, "<TS>abcd|\n|<TS>e\n|"},
    {"CrLfAcrossPiecesContinues", 3, {"ab\r", "\n\tc\n"}, "<TS>ab\r|\n|\tc\n|"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineBuilderPieces, ::testing::ValuesIn(kPieceCases),
                         [](const ::testing::TestParamInfo<PieceCase>& info) {
                             return info.param.name;
                         });

// The zero byte ends only the text it is in: "cd" is dropped, but the "\n" of the next text still
// ends the line.
TEST(LineBuilderText, ZeroByteEndsTheText) {
    EXPECT_EQ(Assemble({std::string("ab\0cd", 5), "\n"}, false), "<TS>ab\n");
}

}  // namespace
