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

TEST_F(WindowSizesTest, ValueThatIsNoSizeIsIgnored) {
    const CProfile profile(TestSystemFiles(), File());
    for (const char* value :
         {"", "812", "812,", ",640", "0,640", "812,-1", "812x640", "812,640,1", "999999,640"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(profile.WriteString("Windows", "AssignSize", value));
        EXPECT_FALSE(CWindowSizes(TestSystemFiles(), File()).Read("Assign"));
    }
}

TEST_F(WindowSizesTest, FailedWriteSaysWhy) {
    CWindowSizes sizes(TestSystemFiles(), m_folder.File("missing/morlec.cfg"));
    const ConfigWriteResult written = sizes.Write("Assign", WindowSize{400, 300});
    EXPECT_FALSE(written);
    EXPECT_NE(written.error.find("failed"), std::string::npos);
}

}  // namespace
