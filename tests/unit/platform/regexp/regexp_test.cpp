/*
 * Pins down the pattern dialect of CRegExp, which is smaller than that of common engines: outside
 * brackets a backslash only makes the next character literal, braces mean nothing, and text is
 * matched byte by byte. The order of calls is Compile, Search, GetGroup, where the groups come
 * from the last successful search on the same object. A table tries one pattern and text per row
 * on a fresh object; the other tests follow groups, reuse of an object and refused patterns. The
 * reason for a refusal goes to the trace sink, which one test captures.
 */
#include "platform/regexp/regexp.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/trace/devtrace.h"

namespace {

struct Case {
    const char* name;
    std::string pattern;
    std::string text;
    bool matches;
    std::string group0;  // the whole match when it matches
};

class RegExpMatch : public ::testing::TestWithParam<Case> {};

// The leftmost position wins, and at that position the first alternative that lets the whole
// pattern match, not the longest: (a|ab) on "ab" gives "a".
TEST_P(RegExpMatch, SearchFindsTheLeftmostFirstMatch) {
    const Case& c = GetParam();
    CRegExp re;
    ASSERT_TRUE(re.Compile(c.pattern));
    ASSERT_TRUE(re.IsCompiled());
    EXPECT_EQ(re.Search(c.text), c.matches);
    if (c.matches) {
        EXPECT_EQ(re.GetGroup(0), c.group0);
    }
}

// Anchors hold only at the two ends of the whole text, so a$ does not match "a\n". An anchor may
// be made optional: ^?b finds the b in "ab" because the ^ can be left out.
const Case kCases[] = {
    // A backslash makes any character literal: \d is 'd', \. is '.'.
    {"BackslashDigitIsLetterD", R"(a\d)", "xad1", true, "ad"},
    {"BackslashDigitNotDigit", R"(a\d)", "a1", false, ""},
    {"BackslashDotIsDot", R"(a\.b)", "axb a.b", true, "a.b"},
    {"BackslashWordIsLetterW", R"(\w+)", "ab www", true, "www"},
    {"BackslashBracketIsBracket", R"(\[x\])", "a[x]b", true, "[x]"},
    {"BackslashBackslash", R"(a\\b)", "a\\b", true, "a\\b"},
    // Braces have no meaning: they are literal characters.
    {"BracesLiteral", "a{2}", "aa a{2}", true, "a{2}"},
    {"ValueFieldLiteral", "{Wert}", "x {Wert} y", true, "{Wert}"},
    // Inside brackets a backslash is an ordinary member.
    {"BackslashInBracket", R"([\n]+)", "ab\\nn", true, "\\nn"},
    {"BracketRange", "[0-9]+", "abc123d", true, "123"},
    {"BracketNegated", "[^a-c]+", "abcxyzab", true, "xyz"},
    {"BracketLeadingCloseIsMember", "[]a]+", "x]a]b", true, "]a]"},
    {"BracketTrailingDashIsMember", "[a-]+", "x-a-b", true, "-a-"},
    {"Anchors", "^ab$", "ab", true, "ab"},
    {"CaretOnlyAtStart", "^b", "ab", false, ""},
    {"DollarOnlyAtEnd", "a$", "a\n", false, ""},
    {"Alternation", "cat|dog", "hotdog", true, "dog"},
    {"AlternationFirstWins", "(a|ab)", "ab", true, "a"},
    {"Optional", "colou?r", "color", true, "color"},
    {"CaseSensitive", "abc", "ABC", false, ""},
    {"EmptyPatternMatchesEmpty", "", "xyz", true, ""},
    {"OptionalAnchor", "^?b", "ab", true, "b"},
    {"EmptyBranch", "x(a|)y", "xy", true, "xy"},
    {"WildcardFilter", "^Pumpe(.*)$", "Pumpe 3", true, "Pumpe 3"},
    {"ClassOfEveryByteNegated", "[^\x01-\xff]", "abc", false, ""},
    // '.' takes every byte, line ends and Latin-1 letters included.
    {"DotTakesLineEnds", "a.b.c", "a\rb\nc", true, "a\rb\nc"},
    {"DotTakesLatin1", "M.ller", "M\xfcller", true, "M\xfcller"},
    {"Latin1Literal", "\xe4+", "a\xe4\xe4z", true, "\xe4\xe4"},
    {"Latin1Range", "[\xe0-\xff]+", "abc\xe4\xf6\xfc!", true, "\xe4\xf6\xfc"},
    {"Latin1ByteNotUtf8", "\xfc", "\xc3\xbc", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegExpMatch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores, and it must be unique among
                             // the rows.
                             return info.param.name;
                         });

TEST(RegExp, CallSignedGroupsAreGreedy) {
    CRegExp re;
    // Once C++ has read the literal, a backslash stands before each quote, square bracket and
    // outer parenthesis. The dialect takes these as plain characters, so only the three inner
    // pairs are groups.
    ASSERT_TRUE(re.Compile("\\[CallSigned\\(\\\"(.*)\\\",\\\"(.*)\\\",\\\"(.*)\\\"\\)\\]"));
    // A field holding the "," sequence: the greedy groups take all they can, so the third
    // group is what follows the last such sequence, as a backtracking matcher gives.
    ASSERT_TRUE(re.Search("Event [CallSigned(\"SRV1_17\",\"Meier\",\"a\",\"b\")] end"));
    EXPECT_EQ(re.GetGroup(1), "SRV1_17\",\"Meier");
    EXPECT_EQ(re.GetGroup(2), "a");
    EXPECT_EQ(re.GetGroup(3), "b");

    ASSERT_TRUE(re.Search("[CallSigned(\"SRV1_17\",\"Meier\",\"ok\")]"));
    EXPECT_EQ(re.GetGroup(1), "SRV1_17");
    EXPECT_EQ(re.GetGroup(2), "Meier");
    EXPECT_EQ(re.GetGroup(3), "ok");
}

TEST(RegExp, AlternativesAreTriedInOrderAsByBacktracking) {
    CRegExp re;
    ASSERT_TRUE(re.Compile("(a|ab)(c|bcd)(d*)"));
    ASSERT_TRUE(re.Search("abcd"));
    // With a taken first, c fails against the b, so bcd is tried and nothing is left for d*. A
    // matcher that prefers the longest groups from the left would give ab, c and d instead.
    EXPECT_EQ(re.GetGroup(1), "a");
    EXPECT_EQ(re.GetGroup(2), "bcd");
    EXPECT_EQ(re.GetGroup(3), "");
}

TEST(RegExp, ShiftSuffixTakesLastDotAndDigits) {
    CRegExp re;
    ASSERT_TRUE(re.Compile("^(.*)\\.([0-9]+)$"));
    ASSERT_TRUE(re.Search("Team.Nord.3"));
    // The greedy first group runs to the last dot, and the anchor then wants nothing but digits up
    // to the end. That is why "Team.3a" below finds no match.
    EXPECT_EQ(re.GetGroup(1), "Team.Nord");
    EXPECT_EQ(re.GetGroup(2), "3");
    EXPECT_FALSE(re.Search("Team.Nord"));
    EXPECT_FALSE(re.Search("Team.3a"));
}

TEST(RegExp, GroupsOutsideTheMatchAreEmpty) {
    CRegExp re;
    ASSERT_TRUE(re.Compile("(a)|(b)"));
    EXPECT_EQ(re.GetGroup(1), "");  // no search yet
    ASSERT_TRUE(re.Search("b"));
    EXPECT_EQ(re.GetGroup(1), "");  // took no part
    EXPECT_EQ(re.GetGroup(2), "b");
    EXPECT_EQ(re.GetGroup(3), "");  // no such group
    EXPECT_EQ(re.GetGroup(-1), "");
    // A failed search keeps the groups of the last successful one.
    EXPECT_FALSE(re.Search("c"));
    EXPECT_EQ(re.GetGroup(2), "b");
}

TEST(RegExp, NineGroupsCompileTenDoNot) {
    CRegExp re;
    EXPECT_TRUE(re.Compile("(a)(b)(c)(d)(e)(f)(g)(h)(i)"));
    ASSERT_TRUE(re.Search("abcdefghi"));
    // Group 0 is the whole match, so the ninth pair is read as group 9.
    EXPECT_EQ(re.GetGroup(9), "i");
    EXPECT_FALSE(re.Compile("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"));
    // The refused pattern also displaces the nine-group one that was compiled before it.
    EXPECT_FALSE(re.IsCompiled());
}

// Collects trace lines for as long as it lives. The sink holds this object's address, so the
// destructor removes the sink before the vector goes away, even when an assertion leaves the test
// early.
class DevTraceCapture {
public:
    DevTraceCapture() {
        DevTraceSetSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~DevTraceCapture() { DevTraceSetSink(nullptr); }
    std::vector<std::string> lines;
};

struct BadPattern {
    const char* pattern;
    const char* error;
};

TEST(RegExp, BadPatternFailsEverySearchAndTracesTheError) {
    const BadPattern kBad[] = {
        {"(ab", "unmatched ()"},
        {"ab)", "unmatched ()"},
        {"[ab", "unmatched []"},
        {"*a", "?+* follows nothing"},
        {"a|+", "?+* follows nothing"},
        {"a**", "nested *?+"},
        {"a*?", "nested *?+"},
        {"(a*)*", "*+ operand could be empty"},
        {"(^)+", "*+ operand could be empty"},
        {"[z-a]", "invalid [] range"},
        {"ab\\", "trailing \\"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many ()"},
    };
    for (const BadPattern& bad : kBad) {
        SCOPED_TRACE(bad.pattern);
        DevTraceCapture trace;
        CRegExp re;
        EXPECT_FALSE(re.Compile(bad.pattern));
        EXPECT_FALSE(re.IsCompiled());
        EXPECT_FALSE(re.Search(""));
        EXPECT_FALSE(re.Search(bad.pattern));
        EXPECT_EQ(re.GetGroup(0), "");
        // Exactly one line for one Compile and two searches: the error is traced when the pattern
        // is compiled, and searching with a bad pattern fails silently.
        ASSERT_EQ(trace.lines.size(), 1u);
        EXPECT_EQ(trace.lines[0], std::string("regerror: ") + bad.error + "\n");
    }
}

TEST(RegExp, RecompileReplacesThePattern) {
    CRegExp re;
    ASSERT_TRUE(re.Compile("(x)"));
    ASSERT_TRUE(re.Search("x"));
    EXPECT_FALSE(re.Compile("("));
    EXPECT_FALSE(re.Search("x"));
    // Unlike a failed Search, a failed Compile drops the groups of the earlier match too.
    EXPECT_EQ(re.GetGroup(1), "");
    ASSERT_TRUE(re.Compile("(y)"));
    EXPECT_TRUE(re.Search("xy"));
    EXPECT_EQ(re.GetGroup(1), "y");
}

}  // namespace
