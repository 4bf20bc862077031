/*
 * Checks that a wildcard pattern, where * stands for any run of characters and ? for exactly one,
 * fits a text only as a whole and with the same case. WildcardMatch runs the rows of kCases
 * through CWildcard, and WildcardExpression looks at the regular expression made from a pattern.
 * Characters that are special in regular expressions have to stand for themselves.
 */
#include "station/wildcard.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct WildcardCase {
    const char* name;
    std::string wildcard;
    std::string text;
    bool matches;
};

class WildcardMatch : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardMatch, MatchesTheWholeText) {
    const WildcardCase& c = GetParam();
    CWildcard wildcard;
    // On failure the generated expression is printed, which shows where the translation went
    // wrong.
    ASSERT_TRUE(wildcard.Compile(c.wildcard)) << WildcardToExpression(c.wildcard);
    EXPECT_EQ(wildcard.Matches(c.text), c.matches);
}

// Twelve wildcards: more than the nine groups the matcher could hold if they were groups.
const std::string kTwelveStars = "*-*-*-*-*-*-*-*-*-*-*-*";
// Each ? needs one character and each * may take none, so the six pairs fit texts of six
// characters or more: "Pumpe1" matches, "Pumpe" does not.
const std::string kTwelveMixed = "?*?*?*?*?*?*";

// Each name becomes part of a test name and has to be unique. The twelve stars have eleven hyphens
// between them, so eleven hyphens match with every star empty and ten do not.
const WildcardCase kCases[] = {
    {"StarAfterDigitTakesOne", "1*", "1", true},
    {"StarAfterDigitTakesTen", "1*", "10", true},
    {"StarAfterDigitTakes123", "1*", "123", true},
    {"StarAfterDigitNot21", "1*", "21", false},
    {"PlainTextExact", "Motor", "Motor", true},
    {"PlainTextNotLonger", "Motor", "Motorschutz", false},
    {"PlainTextNotInside", "Motor", "Der Motor", false},
    {"StarsContain", "*Motor*", "Der Motor l\xE4uft", true},
    {"StarsContainAtStart", "*Motor*", "Motorschutz", true},
    {"StarsCaseSensitive", "*Motor*", "motor aus", false},
    {"StarsCaseSensitiveUpper", "*Motor*", "MOTOR", false},
    {"QuestionTakesOne", "1?", "12", true},
    {"QuestionNotNone", "1?", "1", false},
    {"QuestionNotTwo", "1?", "123", false},
    {"DotLiteral", "1.5", "1.5", true},
    {"DotNotAnyCharacter", "1.5", "1x5", false},
    {"BracketLiteral", "Ventil (3)", "Ventil (3)", true},
    {"OpenBracketAlone", "*(*", "Ventil (3", true},
    {"OpenBracketNeeded", "*(*", "Ventil 3", false},
    {"EverySpecialLiteral", "$()+.[\\]^|", "$()+.[\\]^|", true},
    {"PlusNotRepeat", "a+", "aa", false},
    {"BarNotAlternative", "a|b", "a", false},
    {"BracesLiteral", "{Wert}", "{Wert}", true},
    {"StarTakesEmpty", "*", "", true},
    {"StarTakesLineEnds", "*", "zwei\r\nZeilen", true},
    {"EmptyTakesOnlyEmpty", "", "x", false},
    {"Latin1Letters", "St\xF6r*", "St\xF6rung", true},
    {"TwelveStarsFull", kTwelveStars, "a-b-c-d-e-f-g-h-i-j-k-l", true},
    {"TwelveStarsEmptyRuns", kTwelveStars, "-----------", true},
    {"TwelveStarsTooFewSeparators", kTwelveStars, "----------", false},
    {"TwelveMixedSixCharacters", kTwelveMixed, "Pumpe1", true},
    {"TwelveMixedFiveTooShort", kTwelveMixed, "Pumpe", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WildcardMatch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WildcardExpression, WildcardsBecomeNoGroups) {
    EXPECT_EQ(WildcardToExpression("Pumpe*"), "^Pumpe.*$");
    EXPECT_EQ(WildcardToExpression("1?"), "^1.$");
    EXPECT_EQ(WildcardToExpression("a.b(c)"), "^a\\.b\\(c\\)$");
    EXPECT_EQ(WildcardToExpression(""), "^$");
    // The pattern itself has no bracket, so any "(" found would be a group made for a wildcard.
    EXPECT_EQ(WildcardToExpression(kTwelveStars).find('('), std::string::npos);
}

}  // namespace
