/*
 * Checks that CWindowSizes keeps the size and the place of a named window as two pairs of numbers
 * in section Windows, and gives back no value for a text that is not such a pair. Values are
 * written through one object and read through a new one on the same file, or put there as raw text
 * with CProfile, so what is read has been through the file.
 */
#include "config/windowsizes.h"

#include <gtest/gtest.h>

#include <string>

#include "config/profile.h"
#include "tests/support/tempfolder.h"
#include "tests/support/systemfiles.h"

namespace {

class WindowSizesTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Valid()); }
    std::string File() const { return m_folder.File("morlec.cfg"); }
    TempFolder m_folder{"morlec-sizes"};
};

// The key is the window name with "Size" behind it, and the value is width, comma, height. The
// checks on the other sections matter because Preselect is also the name of a section.
TEST_F(WindowSizesTest, KeptInTheirOwnSection) {
    CWindowSizes sizes(TestSystemFiles(), File());
    EXPECT_FALSE(sizes.Read("Preselect"));
    ASSERT_TRUE(sizes.Write("Preselect", WindowSize{812, 640}));
    const std::optional<WindowSize> read =
        CWindowSizes(TestSystemFiles(), File()).Read("Preselect");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 812);
    EXPECT_EQ(read->height, 640);
    const CProfile profile(TestSystemFiles(), File());
    EXPECT_EQ(profile.ReadString("Windows", "PreselectSize", ""), "812,640");
    EXPECT_EQ(profile.ReadString("Settings", "PreselectSize", "none"), "none");
    EXPECT_EQ(profile.ReadString("Preselect", "PreselectSize", "none"), "none");
    EXPECT_FALSE(sizes.Read("Assign"));
}

// Refused are a missing half, a zero or negative side, another separator, a third number and a
// side that is too large. One bad half spoils the pair, as 812,-1 shows.
TEST_F(WindowSizesTest, ValueThatIsNoSizeIsIgnored) {
    const CProfile profile(TestSystemFiles(), File());
    for (const char* value :
         {"", "812", "812,", ",640", "0,640", "812,-1", "812x640", "812,640,1", "999999,640"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(profile.WriteString("Windows", "AssignSize", value));
        EXPECT_FALSE(CWindowSizes(TestSystemFiles(), File()).Read("Assign"));
    }
}

// Unlike a size, a place may be negative or zero: -1200 is a usable x on a screen left of the main
// one, and 0,0 is the corner, not a missing value.
TEST_F(WindowSizesTest, PlacesKeptBesideTheSizes) {
    CWindowSizes sizes(TestSystemFiles(), File());
    EXPECT_FALSE(sizes.ReadPos("Main"));
    ASSERT_TRUE(sizes.Write("Preselect", WindowSize{812, 640}));
    ASSERT_TRUE(sizes.WritePos("Preselect", WindowPos{-1200, 35}));
    ASSERT_TRUE(sizes.WritePos("Main", WindowPos{0, 0}));
    const CWindowSizes read(TestSystemFiles(), File());
    const std::optional<WindowPos> preselect = read.ReadPos("Preselect");
    ASSERT_TRUE(preselect);
    EXPECT_EQ(preselect->x, -1200);
    EXPECT_EQ(preselect->y, 35);
    const std::optional<WindowPos> main = read.ReadPos("Main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->x, 0);
    EXPECT_EQ(main->y, 0);
    // The size is untouched by the place, and the place is no size.
    ASSERT_TRUE(read.Read("Preselect"));
    EXPECT_EQ(read.Read("Preselect")->width, 812);
    EXPECT_FALSE(read.Read("Main"));
    const CProfile profile(TestSystemFiles(), File());
    EXPECT_EQ(profile.ReadString("Windows", "PreselectPos", ""), "-1200,35");
    EXPECT_EQ(profile.ReadString("Windows", "PreselectSize", ""), "812,640");
}

// Size and place are separate keys, so a missing place must not make the size unreadable.
TEST_F(WindowSizesTest, FileWithSizesOnlyStillReads) {
    // As a file written before places were kept has it.
    const CProfile profile(TestSystemFiles(), File());
    ASSERT_TRUE(profile.WriteString("Windows", "AssignSize", "700,500"));
    const CWindowSizes sizes(TestSystemFiles(), File());
    ASSERT_TRUE(sizes.Read("Assign"));
    EXPECT_EQ(sizes.Read("Assign")->height, 500);
    EXPECT_FALSE(sizes.ReadPos("Assign"));
}

// Both coordinates have a limit on either side, and -100001 and 100001 lie beyond it. The last
// value shows that a blank after the comma is refused too.
TEST_F(WindowSizesTest, ValueThatIsNoPlaceIsIgnored) {
    const CProfile profile(TestSystemFiles(), File());
    for (const char* value :
         {"", "10", "10,", ",10", "10;20", "10,20,30", "-100001,0", "0,100001", "x,y", "10, 20"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(profile.WriteString("Windows", "DiagnosticsPos", value));
        EXPECT_FALSE(CWindowSizes(TestSystemFiles(), File()).ReadPos("Diagnostics"));
    }
}

// The result converts to false and carries the reason as text, for a size and for a place alike.
TEST_F(WindowSizesTest, FailedWriteSaysWhy) {
    CWindowSizes sizes(TestSystemFiles(), m_folder.File("missing/morlec.cfg"));
    const ConfigWriteResult written = sizes.Write("Assign", WindowSize{400, 300});
    EXPECT_FALSE(written);
    EXPECT_NE(written.error.find("failed"), std::string::npos);
    const ConfigWriteResult placed = sizes.WritePos("Assign", WindowPos{10, 20});
    EXPECT_FALSE(placed);
    EXPECT_NE(placed.error.find("failed"), std::string::npos);
}

}  // namespace
