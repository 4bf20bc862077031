/*
 * Checks how a text's spans between two @ signs are replaced by the catalogue's value field. Each
 * row uses a new catalogue and alarm, with no link or import.
 */
#include <gtest/gtest.h>

#include <string>

#include "wincc/winccif.h"

namespace {

struct ReplaceCase {
    const char* name;
    const char* valueField;
    const char* text;
    const char* expected;
};

// Inserted text is not scanned again: with "@v@" as the value field, "@1@ und @2@" gives "@v@ und
// @v@". Signs pair from the left, so a third one without a partner stays. An empty value field
// leaves the whole text as it was.
const ReplaceCase kCases[] = {
    {"TwoPlaceholders", "{Wert}", "Druck @1%d@ bar, Soll @2%5.1f@",
     "Druck {Wert} bar, Soll {Wert}"},
    {"TextAroundIsKept", "{Wert}", "@1@@2@ x @3@", "{Wert}{Wert} x {Wert}"},
    {"SingleAtIsKept", "{Wert}", "offen @ Sekunden", "offen @ Sekunden"},
    {"ThirdAtWithoutPartner", "{Wert}", "a @1@ b @ c", "a {Wert} b @ c"},
    {"NoAt", "{Wert}", "Kessel 1", "Kessel 1"},
    {"EmptyValueField", "", "Druck @1%d@ bar", "Druck @1%d@ bar"},
    {"EmptyPlaceholder", "{Wert}", "x@@y", "x{Wert}y"},
    {"ValueFieldWithOneAt", "@", "@1@ und @2@", "@ und @"},
    {"ValueFieldWithTwoAts", "@v@", "@1@ und @2@", "@v@ und @v@"},
    {"ValueFieldOfAtsOnly", "@@@", "@1@@2@", "@@@@@@"},
};

class ReplaceValues : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceValues, ReplacesEachSpanOnce) {
    CWinCCCatalogue catalogue;
    catalogue.SetValueField(GetParam().valueField);
    CWinCCAlarm alarm;
    alarm.m_strText = GetParam().text;
    catalogue.ReplaceValues(alarm);
    EXPECT_EQ(alarm.m_strText, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ReplaceValues, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReplaceCase>& info) {
                             return info.param.name;
                         });

}  // namespace
