/*
 * Checks how CWinCCClass takes its number and name from a raw UTF-16 class record, turning the
 * name into Latin-1 and writing one developer trace line. It also checks how CWinCCClassArray
 * looks classes up by number and which name it gives for an unknown one.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/trace/devtrace.h"
#include "tests/support/plantrecords.h"
#include "wincc/winccclass.h"

namespace {

struct NameCase {
    const char* name;
    std::u16string utf16;
    std::string latin1;
};

// A surrogate pair is two UTF-16 units but gives one question mark. At most 64 characters are
// read, so an arrow in 65th place leaves no mark. The literal with \xDC is split because a hex
// escape would otherwise swallow the following b and e as digits.
const NameCase kNameCases[] = {
    {"plain", u"Alarm", "Alarm"},
    {"Latin-1 umlauts", u"St\u00F6rung \u00DCberlauf",
     "St\xF6rung \xDC"
     "berlauf"},
    {"arrow beyond Latin-1 becomes a question mark", u"Pumpe \u2192 Tank", "Pumpe ? Tank"},
    {"every character beyond Latin-1 is one mark", u"Grenzwert \u03A9\u2192\u221E",
     "Grenzwert ???"},
    {"a surrogate pair is one character", u"Warnung \U0001F525!", "Warnung ?!"},
    {"only 64 characters are taken", std::u16string(66, u'k'), std::string(64, 'k')},
    {"a character behind the 64th is not seen", std::u16string(64, u'k') + u"\u2192",
     std::string(64, 'k')},
};

class ClassName : public testing::TestWithParam<NameCase> {};

TEST_P(ClassName, ConvertsToLatin1) {
    std::vector<unsigned char> record = ClassRecord(3, GetParam().utf16);
    CWinCCClass cls(record.data());
    EXPECT_EQ(cls.m_nNumber, 3u);
    EXPECT_EQ(cls.m_strName, GetParam().latin1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassName, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             // Case names hold spaces and hyphens, which GoogleTest does not
                             // accept in test names.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ClassRecord, WritesTheDeveloperTraceLine) {
    std::vector<std::string> lines;
    DevTraceSetSink([&lines](const std::string& line) { lines.push_back(line); });
    std::vector<unsigned char> record = ClassRecord(12, u"Warnung");
    CWinCCClass cls(record.data());
    // The sink holds a reference to the local lines, so it is removed before the first ASSERT,
    // which could leave the test early.
    DevTraceSetSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CWinCCClass::CWinCCClass( MSG_CLASS_STRUCTW * ): Klasse #12 - Warnung\n");
}

TEST(ClassArray, FindAndGetName) {
    CWinCCClassArray classes;
    CWinCCClass a;
    a.m_nNumber = 1;
    a.m_strName = "Fehler";
    // Both classes carry number 1, so Find and GetName must settle on the one added first.
    CWinCCClass b = a;
    b.m_strName = "zweiter";
    classes.Add(a);
    classes.Add(b);
    EXPECT_EQ(classes.Find(1), &classes[0]);
    EXPECT_EQ(classes.Find(2), nullptr);
    EXPECT_EQ(classes.GetName(1), "Fehler");
    // An unknown number gives a made-up name from the number itself, not an empty text; after
    // RemoveAll this holds for number 1 too.
    EXPECT_EQ(classes.GetName(42), "Class#42");
    classes.RemoveAll();
    EXPECT_EQ(classes.GetSize(), 0);
    EXPECT_EQ(classes.GetName(1), "Class#1");
}

}  // namespace
