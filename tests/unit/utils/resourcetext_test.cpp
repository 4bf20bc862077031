#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "lib/utils/utils.h"
#include "wincc/winccstates.h"

// The string table as its users read it: the lists' column headings and the redundancy
// states are fields taken one by one with UtilsGetField, the file filter is split at its
// bars, the caption and the count line are formats, and the rest is shown as it is.

namespace {

// A text that fields are taken from, with every field that its user asks for and the first
// number that is past its end.
struct FieldCase {
    const char* use;
    unsigned id;
    char separator;
    std::vector<std::string> fields;
};

const FieldCase kFieldCases[] = {
    {"PreselectionColumns", 105, ';', {"Nummer", "Text", "Klasse"}},
    {"AssignmentColumns", 106, ';', {"Nummer", "WinCC-Text", "Alternativ-Text", "Empf\xE4nger"}},
    {"RedundancyStates",
     111,
     ';',
     {"Undefiniert", "Master", "Standby", "Fehler", "Einzelplatz", "Client"}},
    // Pairs of description and patterns; the empty field after the last pair ends the list.
    {"ProjectFileFilter",
     107,
     '|',
     {"WinCC-Projektdateien (*.MCP)", "*.MCP", "Alle Dateien (*.*)", "*.*", ""}},
};

class StringTableFields : public testing::TestWithParam<FieldCase> {};

TEST_P(StringTableFields, GiveEachFieldTheirUserAsksForAndNothingPastTheEnd) {
    const FieldCase& c = GetParam();
    const std::string text = UtilsLoadText(c.id);
    const int count = static_cast<int>(c.fields.size());
    for (int field = 1; field <= count; ++field) {
        SCOPED_TRACE(field);
        EXPECT_EQ(UtilsGetField(text, field, c.separator, true), c.fields[field - 1]);
    }
    EXPECT_EQ(UtilsGetField(text, 0, c.separator, true), "");
    EXPECT_EQ(UtilsGetField(text, count + 1, c.separator, true), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, StringTableFields, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                             return info.param.use;
                         });

// The main window shows a state by its number plus one; a state without a name (the one
// before the first reading) shows an empty name.
TEST(StringTableTexts, RedundancyStatesAreNamedByTheirNumber) {
    const std::string states = UtilsLoadText(111);
    EXPECT_EQ(UtilsGetField(states, kRedundancyMaster + 1, ';', true), "Master");
    EXPECT_EQ(UtilsGetField(states, kRedundancySingleStation + 1, ';', true), "Einzelplatz");
    EXPECT_EQ(UtilsGetField(states, kRedundancyClient + 1, ';', true), "Client");
    EXPECT_EQ(UtilsGetField(states, kRedundancyNotRead + 1, ';', true), "");
}

TEST(StringTableTexts, FormatsTakeTheArgumentsTheirUsersPass) {
    EXPECT_EQ(UtilsFormatResource(109, "Klaeranlage"), "Morlec - Klaeranlage");
    EXPECT_EQ(UtilsFormatResource(112, 12L, 345L), " 12 von 345 Meldungen");
}

// The window's two menu commands carry their mnemonic, and the umlaut of the first is the
// single Latin-1 byte that the window converts.
TEST(StringTableTexts, MenuCommandsCarryTheirMnemonic) {
    for (unsigned id : {101u, 103u}) {
        SCOPED_TRACE(id);
        const std::string text = UtilsLoadText(id);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text[0], '&');
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(text[1])));
    }
    EXPECT_NE(UtilsLoadText(101).find(" \xFC"
                                      "ber "),
              std::string::npos);
}

// Every text crosses into the windows with Latin-1 rules: one byte a character, no control
// character, and no two-byte UTF-8 sequence of a Latin-1 letter ("\xC3\xBC" for the u umlaut).
TEST(StringTableTexts, EveryTextIsLatin1) {
    for (unsigned id = 101; id <= 115; ++id) {
        SCOPED_TRACE(id);
        const std::string text = UtilsLoadText(id);
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c >= 0xA0) << "byte " << i;
            if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
                const auto next = static_cast<unsigned char>(text[i + 1]);
                EXPECT_FALSE(next >= 0x80 && next <= 0xBF) << "UTF-8 at byte " << i;
            }
        }
    }
}

// A number without a text, 110 inside the table among them, gives an empty text and an
// empty formatted text, never a text of another number.
TEST(StringTableTexts, NumberWithoutTextGivesEmptyText) {
    for (unsigned id : {0u, 100u, 110u, 116u, 1000u, 0x10000u, UINT_MAX}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(UtilsLoadText(id), "");
        EXPECT_EQ(UtilsFormatResource(id, 1L, 2L), "");
    }
}

}  // namespace
