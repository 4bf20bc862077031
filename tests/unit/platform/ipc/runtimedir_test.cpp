/*
 * Checks how IpcRuntimeDir treats the folder named by MORLEC_RUNTIME_DIR. A missing folder, or an
 * existing one without the write right, must end up with mode 0700, while one that the group may
 * enter is refused with an empty result and an error text. The variable and the umask belong to
 * the whole process, so the tests put both back right after the call.
 */
#include "platform/ipc/runtimedir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/tempfolder.h"

namespace {

mode_t ModeOf(const std::string& path) {
    // The mask keeps the set-id and sticky bits, so a stray one fails the comparison too; a failed
    // stat gives 0, which never equals 0700.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// How the folder is found: missing, or left by an earlier start with fewer rights; the
// umask in force while it is made.
struct DirCase {
    const char* name;
    int existingMode;  // -1: missing
    mode_t umaskValue;
};

class RuntimeDirMode : public ::testing::TestWithParam<DirCase> {};

TEST_P(RuntimeDirMode, IsPrivateAndWritable) {
    const DirCase& c = GetParam();
    TempFolder parent("morlec-runtimedir");
    const std::string dir = parent.File("run");
    if (c.existingMode >= 0) {
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        // chmod, unlike mkdir, is not filtered by the umask, so the folder gets exactly the mode
        // of the case.
        ASSERT_EQ(::chmod(dir.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    setenv("MORLEC_RUNTIME_DIR", dir.c_str(), 1);
    // Under 0277 a plain mkdir with 0700 yields 0700 & ~0277 = 0500, so the mode must also be set
    // after creation.
    const mode_t old = ::umask(c.umaskValue);
    std::string error;
    const std::string found = IpcRuntimeDir(&error);
    ::umask(old);
    unsetenv("MORLEC_RUNTIME_DIR");
    EXPECT_EQ(found, dir) << error;
    EXPECT_EQ(ModeOf(dir), 0700u);
}

const DirCase kDirCases[] = {
    {"MadeUnderUsualUmask", -1, 022},
    {"MadeUnderStrictUmask", -1, 0277},
    {"LeftWithoutWriteRight", 0500, 022},
};

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeDirMode, ::testing::ValuesIn(kDirCases),
                         [](const ::testing::TestParamInfo<DirCase>& info) {
                             return info.param.name;
                         });

TEST(RuntimeDirRefusal, AFolderOthersMayEnterIsRefused) {
    TempFolder parent("morlec-runtimedir");
    const std::string dir = parent.File("run");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0750), 0);
    setenv("MORLEC_RUNTIME_DIR", dir.c_str(), 1);
    std::string error;
    EXPECT_EQ(IpcRuntimeDir(&error), "");
    unsetenv("MORLEC_RUNTIME_DIR");
    EXPECT_EQ(error, dir + " may be entered by other users (mode must be 0700)");
}

}  // namespace
