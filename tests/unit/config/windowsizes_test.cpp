#include "config/windowsizes.h"

#include <gtest/gtest.h>

#include <string>

#include "config/profile.h"
#include "tests/support/tempfolder.h"

namespace {

class WindowSizesTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Valid()); }
    std::string File() const { return m_folder.File("morlec.cfg"); }
    TempFolder m_folder{"morlec-sizes"};
};

TEST_F(WindowSizesTest, KeptInTheirOwnSection) {
    CWindowSizes sizes(File());
    EXPECT_FALSE(sizes.Read("Preselect"));
    ASSERT_TRUE(sizes.Write("Preselect", WindowSize{812, 640}));
    const std::optional<WindowSize> read = CWindowSizes(File()).Read("Preselect");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 812);
    EXPECT_EQ(read->height, 640);
    const CProfile profile(File());
    EXPECT_EQ(profile.ReadString("Windows", "PreselectSize", ""), "812,640");
    EXPECT_EQ(profile.ReadString("Settings", "PreselectSize", "none"), "none");
    EXPECT_EQ(profile.ReadString("Preselect", "PreselectSize", "none"), "none");
    EXPECT_FALSE(sizes.Read("Assign"));
}

TEST_F(WindowSizesTest, ValueThatIsNoSizeIsIgnored) {
    const CProfile profile(File());
    for (const char* value :
         {"", "812", "812,", ",640", "0,640", "812,-1", "812x640", "812,640,1", "999999,640"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(profile.WriteString("Windows", "AssignSize", value));
        EXPECT_FALSE(CWindowSizes(File()).Read("Assign"));
    }
}

TEST_F(WindowSizesTest, FailedWriteSaysWhy) {
    CWindowSizes sizes(m_folder.File("missing/morlec.cfg"));
    EXPECT_FALSE(sizes.Write("Assign", WindowSize{400, 300}));
    EXPECT_NE(sizes.GetLastWriteError().find("failed"), std::string::npos);
}

}  // namespace
