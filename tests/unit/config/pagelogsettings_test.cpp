/*
 * Checks how the [PageLog] section of a configuration file becomes a number of days and a size in
 * MB, each with its own range and default. Each test writes a file into the fixture's temporary
 * folder, reads it through Read and compares both the values used and the notes collected on the
 * way. A setting that is absent falls back without a note; one that is present but out of range or
 * no whole number falls back with one.
 */
#include "config/pagelogsettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/profile.h"
#include "config/toolargereports.h"
#include "tests/support/systemfiles.h"
#include "tests/support/tempfolder.h"

namespace {

class PageLogSettingsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Valid()); }
    std::string File() const { return m_folder.File("morlec.cfg"); }
    PageLogSettings Read(std::vector<std::string>* notes = nullptr) {
        return PageLogSettings::Read(TestSystemFiles(), File(), m_tooLarge, notes);
    }

    TempFolder m_folder{"morlec-pagelog"};
    CTooLargeReports m_tooLarge;
};

TEST_F(PageLogSettingsTest, WithoutTheSectionTheDefaultsAreUsedSilently) {
    // KeepDays=5 stands under [Settings], so a lookup that ignored the section would give 5 and
    // not 90.
    WriteWholeFile(File(), "[Settings]\r\nProject=Linie1.MCP\r\nKeepDays=5\r\n");
    std::vector<std::string> notes;
    const PageLogSettings settings = Read(&notes);
    EXPECT_EQ(settings.keepDays, 90);
    EXPECT_EQ(settings.maxSizeMB, 1024);
    // 90 days are 7776000000 ms, more than 32 bits can hold, so the product is formed as long
    // long.
    EXPECT_EQ(settings.MaxAgeMs(), 90LL * 24 * 60 * 60 * 1000);
    EXPECT_EQ(settings.MaxBytes(), 1024LL * 1024 * 1024);
    EXPECT_TRUE(notes.empty());
    // A missing file is no fault either.
    EXPECT_EQ(
        PageLogSettings::Read(TestSystemFiles(), m_folder.File("none.cfg"), m_tooLarge, &notes)
            .keepDays,
        90);
    EXPECT_TRUE(notes.empty());
}

TEST_F(PageLogSettingsTest, ValuesAroundTheirRanges) {
    struct Case {
        const char* value;
        int32_t days;    // read as KeepDays
        int32_t mb;      // read as MaxSizeMB
        bool sizeNoted;  // a note for MaxSizeMB; KeepDays has one whenever it is 90
    };
    const Case cases[] = {
        {"1", 1, 1, false},          {"30", 30, 30, false},     {" 30 ", 30, 30, false},
        {"3650", 3650, 3650, false}, {"3651", 90, 3651, false}, {"1048576", 90, 1048576, false},
        {"1048577", 90, 1024, true}, {"0", 90, 1024, true},     {"-5", 90, 1024, true},
        {"", 90, 1024, true},        {"abc", 90, 1024, true},   {"12x", 90, 1024, true},
        {"1.5", 90, 1024, true},     {"0x10", 90, 1024, true},  {"99999999999", 90, 1024, true},
    };
    // One text serves both keys, so a row shows where the ranges part: 3651 is a day too many but
    // still a valid size, which makes one note, while 0 fails for both and makes two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteWholeFile(File(), std::string("[PageLog]\r\nKeepDays=") + c.value +
                                   "\r\nMaxSizeMB=" + c.value + "\r\n");
        std::vector<std::string> notes;
        const PageLogSettings settings = Read(&notes);
        EXPECT_EQ(settings.keepDays, c.days);
        EXPECT_EQ(settings.maxSizeMB, c.mb);
        const size_t expected = (c.days == 90 ? 1u : 0u) + (c.sizeNoted ? 1u : 0u);
        EXPECT_EQ(notes.size(), expected);
    }
}

TEST_F(PageLogSettingsTest, NoteNamesTheFileTheKeyTheRangeAndTheValueUsed) {
    WriteWholeFile(File(), "[PageLog]\r\nKeepDays=ewig\r\nMaxSizeMB=0\r\n");
    std::vector<std::string> notes;
    Read(&notes);
    // The order counts too: KeepDays is noted before MaxSizeMB, and each note ends in its own line
    // feed.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Morlec: " + File() +
                             ": [PageLog] KeepDays=\"ewig\" is no whole number of 1 to 3650 "
                             "days; 90 days are used\n",
                         "Morlec: " + File() +
                             ": [PageLog] MaxSizeMB=\"0\" is no whole number of 1 to 1048576 "
                             "MB; 1024 MB are used\n"}));
}

}  // namespace
