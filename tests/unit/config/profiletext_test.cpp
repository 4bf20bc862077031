/*
 * Checks the text rules of the profile format on strings in memory, without touching a file. One
 * table drives ProfileFindValue and another drives ProfileEditEntry, whose result is searched
 * again with ProfileFindValue, so the two functions are held to the same idea of an entry. A last
 * test covers the names that either of them can work with.
 */
#include "config/profiletext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

// In expected, nullopt means that no entry was found, which differs from an entry with an empty
// value.
struct FindCase {
    const char* edge;
    std::string content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

// Blanks around a value go first, then at most one matching pair of quotes, so ""z"" becomes "z"
// and blanks inside quotes stay. A lone quote has no partner and is kept. CR, LF and CR LF each
// end a line, so "a=1\r\r\n" is an entry followed by an empty line. Only the first section of a
// name is searched, even if the key stands in a later one. The s suffix keeps the bytes behind an
// embedded NUL.
const FindCase kFindCases[] = {
    {"plain entry", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"blanks and tabs around key and value", "[S]\r\n \t k \t= \t v w \t\r\n", "S", "k", "v w"},
    {"names without letter case", "[settings]\r\nsendallmessages=0\r\n", "Settings",
     "SendAllMessages", "0"},
    {"Latin-1 letters without case", "[\xC4RGER]\r\nk=1\r\n", "\xE4rger", "k", "1"},
    {"first key counts", "[S]\r\na=1\r\nA=2\r\n", "S", "a", "1"},
    {"first section counts", "[S]\r\na=1\r\n[s]\r\na=2\r\n", "S", "a", "1"},
    {"later duplicate section is not searched", "[S]\r\na=1\r\n[S]\r\nb=3\r\n", "S", "b",
     std::nullopt},
    {"double quotes removed", "[S]\r\nk=\" x \"\r\n", "S", "k", " x "},
    {"single quotes removed", "[S]\r\nk='y'\r\n", "S", "k", "y"},
    {"only one pair removed", "[S]\r\nk=\"\"z\"\"\r\n", "S", "k", "\"z\""},
    {"stray opening quote kept", "[S]\r\nk=\"abc\r\n", "S", "k", "\"abc"},
    {"lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "\""},
    {"mixed quotes kept", "[S]\r\nk=\"abc'\r\n", "S", "k", "\"abc'"},
    {"value holds equals signs", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
    {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
    {"LF-only line ends", "[S]\na=1\nb=2\n", "S", "b", "2"},
    {"no final line end", "[S]\r\na=1", "S", "a", "1"},
    {"CR at the very end", "[S]\r\na=1\r", "S", "a", "1"},
    {"CR alone ends a line", "[S]\r\na=1\r\r\n", "S", "a", "1"},
    {"CR-only line ends", "[S]\ra=1\rb=2\r", "S", "b", "2"},
    {"CR-only line ends end the section", "[S]\ra=1\r[T]\rb=2\r", "S", "b", std::nullopt},
    {"mixed line ends", "[S]\na=1\r\nb=2\rc=3", "S", "c", "3"},
    {"missing key", "[S]\r\na=1\r\n", "S", "b", std::nullopt},
    {"missing section", "[S]\r\na=1\r\n", "T", "a", std::nullopt},
    {"entry before any section", "a=1\r\n[S]\r\n", "S", "a", std::nullopt},
    {"comment is no entry", "[S]\r\n;a=1\r\n", "S", "a", std::nullopt},
    {"header without bracket is no header", "[S\r\na=1\r\n", "S", "a", std::nullopt},
    {"text behind the header ignored", "[S] junk\r\na=1\r\n", "S", "a", "1"},
    {"blanks around the header", "  [ S ]  \r\na=1\r\n", "S", "a", "1"},
    {"binary junk between entries", "[S]\r\n\x01\xFF junk\r\n\0\0\r\na=1\r\n"s, "S", "a", "1"},
    {"line without equals sign", "[S]\r\nmalformed\r\na=1\r\n", "S", "a", "1"},
};

class ProfileFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(ProfileFindTest, FindsTheDefinedValue) {
    const FindCase& c = GetParam();
    EXPECT_EQ(ProfileFindValue(c.content, c.section, c.key), c.expected) << c.edge;
}

// Without this line the table would not be run.
INSTANTIATE_TEST_SUITE_P(Rules, ProfileFindTest, ::testing::ValuesIn(kFindCases));

// The section is fixed to S by the test, and a value of nullopt asks for removal.
struct EditCase {
    const char* edge;
    std::string content;
    const char* key;
    std::optional<std::string> value;
    std::string expected;
};

// Untouched lines keep their line ends, and a written line ends in CR LF. A new key goes behind
// the last line of its section that is not blank, and if that line lacks a full line end, it is
// completed first. Removal needs care too: taking a=1 out from between "x\r" and "\n" would join
// the two into a single CR LF and swallow the empty line, so the result is "x\r\n\n".
const EditCase kEditCases[] = {
    {"empty content gets the section", "", "k", "v", "[S]\r\nk=v\r\n"},
    {"existing entry replaced", "[S]\r\nk=old\r\nz=1\r\n", "k", "v", "[S]\r\nk=v\r\nz=1\r\n"},
    {"entry found without case and blanks", "; c\r\n[s]\r\n  K = old \r\n\r\n[T]\r\n", "k", "v",
     "; c\r\n[s]\r\nk=v\r\n\r\n[T]\r\n"},
    {"new key before blank lines of its section", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "c", "v",
     "[S]\r\na=1\r\nc=v\r\n\r\n[T]\r\nb=2\r\n"},
    {"new key behind a comment of its section", "[S]\r\na=1\r\n;note\r\n[T]\r\n", "c", "v",
     "[S]\r\na=1\r\n;note\r\nc=v\r\n[T]\r\n"},
    {"new key into an empty section", "[S]\r\n[T]\r\n", "c", "v", "[S]\r\nc=v\r\n[T]\r\n"},
    {"last line without line end", "[S]\r\na=1", "c", "v", "[S]\r\na=1\r\nc=v\r\n"},
    {"last line ending in CR alone", "[S]\r\na=1\r", "c", "v", "[S]\r\na=1\r\nc=v\r\n"},
    {"blank CR-ended line kept behind the new key", "[S]\r\na=1\r\r", "c", "v",
     "[S]\r\na=1\r\nc=v\r\n\r"},
    {"CR-only lines kept", "[S]\ra=1\r[T]\r", "c", "v", "[S]\ra=1\r\nc=v\r\n[T]\r"},
    {"CR-only entry replaced", "[S]\ra=1\rb=2\r", "a", "v", "[S]\ra=v\r\nb=2\r"},
    {"missing section appended", "[T]\r\na=1\r\n", "k", "v", "[T]\r\na=1\r\n[S]\r\nk=v\r\n"},
    {"section appended behind text without line end", "x", "k", "v", "x\r\n[S]\r\nk=v\r\n"},
    {"LF-only lines kept", "[S]\na=1\nb=2\n", "a", "v", "[S]\na=v\r\nb=2\n"},
    {"only the first section is changed", "[S]\r\na=1\r\n[S]\r\na=2\r\n", "a", "v",
     "[S]\r\na=v\r\n[S]\r\na=2\r\n"},
    {"junk, comments and malformed lines kept", "\xFF\0junk\r\n[S]\r\n;c\r\nmalformed\r\n"s, "k",
     "v", "\xFF\0junk\r\n[S]\r\n;c\r\nmalformed\r\nk=v\r\n"s},
    {"entry removed", "[S]\r\na=1\r\nb=2\r\n", "a", std::nullopt, "[S]\r\nb=2\r\n"},
    {"every copy in the section removed", "[S]\r\na=1\r\nA=2\r\n[T]\r\na=3\r\n", "a", std::nullopt,
     "[S]\r\n[T]\r\na=3\r\n"},
    {"removing a missing key changes nothing", "[S]\r\nb=2", "a", std::nullopt, "[S]\r\nb=2"},
    {"removing from a missing section changes nothing", "[T]\r\na=2\r\n", "a", std::nullopt,
     "[T]\r\na=2\r\n"},
    {"removed between a CR-ended line and an empty LF line", "[S]\r\nx\ra=1\r\n\ny=2", "a",
     std::nullopt, "[S]\r\nx\r\n\ny=2"},
    {"last line without line end removed", "[S]\r\nb=2\r\na=1", "a", std::nullopt,
     "[S]\r\nb=2\r\n"},
};

class ProfileEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ProfileEditTest, ChangesOnlyTheEntry) {
    const EditCase& c = GetParam();
    std::optional<std::string_view> value;
    // The view points into the test parameter, which outlives the call. An absent value stays
    // nullopt instead of turning into an empty string, which would store an empty entry.
    if (c.value) value = *c.value;
    std::string edited = ProfileEditEntry(c.content, "S", c.key, value);
    EXPECT_EQ(edited, c.expected) << c.edge;
    // After a removal this also proves that no second copy of the key has come to light: had only
    // a=1 been removed, A=2 would now be found.
    EXPECT_EQ(ProfileFindValue(edited, "S", c.key), c.value) << c.edge;
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileEditTest, ::testing::ValuesIn(kEditCases));

// A key must not contain an equals sign, because the line is split at the first one and "a=b"
// would come back as the key a. A section must not contain the closing bracket that ends its
// header. Outer blanks are refused for both, since the reader strips them.
TEST(ProfileNamesTest, RejectsNamesThatCannotBeFoundAgain) {
    struct Case {
        std::string name;
        bool section;
        bool key;
    };
    // A leading bracket or semicolon is refused for a key, which stands at the start of its line,
    // but allowed for a section, whose name follows the header's own bracket.
    const Case cases[] = {
        {"Settings", true, true}, {"", false, false},      {"a=b", true, false},
        {"a]b", false, true},     {" a", false, false},    {"a\t", false, false},
        {"a\r\nb", false, false}, {"a\0b"s, false, false}, {"[a", true, false},
        {";a", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileIsValidSection(c.name), c.section);
        EXPECT_EQ(ProfileIsValidKey(c.name), c.key);
    }
}

}  // namespace
