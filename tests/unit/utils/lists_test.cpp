/*
 * Cuts texts into fields in two ways: by asking for one field by number, and by splitting the
 * whole text into an array. The tests walk tables of inputs, and SCOPED_TRACE puts the input into
 * a failure message so that the failing row can be found. Rows of the split table go through
 * UtilsSplitByText and, where the separator is a single character, through UtilsSplit as well, so
 * the two must agree. The last test pins what happens when the array already holds entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/utils/utils.h"

namespace {

struct FieldCase {
    const char* text;
    // Fields count from 1. Zero, a negative number and a number past the last field give an empty
    // text, the same answer as for a field that is there but empty: compare "a;b" field 3 with
    // "a;;c" field 2.
    int field;
    char separator;
    bool quotes;
    const char* expected;
};

TEST(UtilsLists, GetField) {
    const FieldCase cases[] = {
        {"Nummer;Text;Klasse", 2, ';', true, "Text"},
        {"Nummer;Text;Klasse", 0, ';', true, ""},
        {"Nummer;Text;Klasse", -1, ';', true, ""},
        {"Nummer;Text;Klasse", 4, ';', true, ""},
        {"Nummer;Text;Klasse", 3, ';', true, "Klasse"},
        {"a;b", 2, ',', false, "b"},      // no comma at all: the semicolon divides
        {"a,b;c", 2, ',', false, "b;c"},  // a comma present: only the comma divides
        {"a;b", 3, ';', false, ""},
        {"a;b;", 3, ';', false, ""},
        {"a;;c", 2, ';', false, ""},
        {"a;;c", 3, ';', false, "c"},
        {"", 1, ';', false, ""},
        {"\"x;y\";z", 1, ';', true, "x;y"},
        {"\"x;y\";z", 2, ';', true, "z"},
        {"\"x;y\";z", 1, ';', false, "\"x"},
        {"\"x;y\";z", 2, ';', false, "y\""},
        {"a\"b\"c;d", 1, ';', true, "a\"b\"c"},  // inner quotes stay
        {"\"\";x", 1, ';', true, ""},
        {"\";x", 1, ';', true, ";x"},  // an open quote runs to the end
        {"\"", 1, ';', true, ""},
        {"a\tb", 2, '\t', false, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.field));
        EXPECT_EQ(UtilsGetField(c.text, c.field, c.separator, c.quotes), c.expected);
    }
}

struct SplitCase {
    const char* text;
    const char* separator;
    bool quotes;
    // A text that is not empty gives one field more than it has dividing separators, so "a;b;"
    // gives three, the last one empty. The empty text gives none.
    CStringArray expected;
};

TEST(UtilsLists, SplitAndSplitByText) {
    const SplitCase cases[] = {
        {"", ";", false, {}},
        {"a;b;", ";", false, {"a", "b", ""}},
        {";", ";", false, {"", ""}},
        {"a", ";", false, {"a"}},
        {"\"x;y\";z", ";", true, {"x;y", "z"}},
        {"\"x;y\";z", ";", false, {"\"x", "y\"", "z"}},
        {"a,b", ",", false, {"a", "b"}},
        {"a;b", ",", false, {"a;b"}},  // the comma rule belongs to UtilsGetField only
        {"l1\r\nl2\r\n", "\r\n", false, {"l1", "l2", ""}},
        {"no line end", "\r\n", false, {"no line end"}},
        {"a\r\rb", "\r\n", false, {"a\r\rb"}},
        {"\"1\r\n2\"\r\n3", "\r\n", true, {"1\r\n2", "3"}},
        {"a::b::::c", "::", false, {"a", "b", "", "c"}},
        {"a;b", "", false, {"a;b"}},  // an empty separator divides nothing
        {"\"q\"", "", true, {"q"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + c.separator);
        CStringArray fields;
        EXPECT_EQ(UtilsSplitByText(c.text, fields, c.separator, c.quotes),
                  static_cast<int>(c.expected.size()));
        EXPECT_EQ(fields, c.expected);
        // UtilsSplit takes a single character, so the rows with "\r\n", "::" and the empty
        // separator cannot be put to it.
        if (std::string(c.separator).size() == 1) {
            CStringArray single;
            EXPECT_EQ(UtilsSplit(c.text, single, c.separator[0], c.quotes),
                      static_cast<int>(c.expected.size()));
            EXPECT_EQ(single, c.expected);
        }
    }
}

TEST(UtilsLists, SplitAppendsAndCountsTheWholeArrayButAnEmptyTextCountsNothing) {
    CStringArray fields{"kept"};
    // The result is the size of the array after the call, one kept entry plus two new ones, and
    // not the number of fields added.
    EXPECT_EQ(UtilsSplit("a;b", fields, ';', false), 3);
    EXPECT_EQ(fields, (CStringArray{"kept", "a", "b"}));
    EXPECT_EQ(UtilsSplit("", fields, ';', false), 0);
    EXPECT_EQ(fields.size(), 3u);
}

}  // namespace
