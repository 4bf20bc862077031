/*
 * Takes paths apart and puts them together as plain texts, with Windows and POSIX spellings side
 * by side; none of the paths has to exist. A slash and a backslash both end a folder name when a
 * path is taken apart. When a path is joined, the separator follows the style of the folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/utils/utils.h"

namespace {

struct PathCase {
    const char* path;
    // The result is what stands before the last separator, with two exceptions: a path without a
    // separator gives ".", and the root of a drive keeps its backslash, so "C:\\prog.exe" gives
    // "C:\\". A leading backslash alone gives an empty text, not ".".
    const char* expected;
};

TEST(UtilsPaths, GetDirectory) {
    const PathCase cases[] = {
        {"", "."},
        {"prog.exe", "."},
        {"C:\\prog.exe", "C:\\"},
        {"C:\\dir\\prog.exe", "C:\\dir"},
        {"\\prog.exe", ""},
        {"\\\\server\\share\\x", "\\\\server\\share"},
        {"dir/x", "dir"},
        {"C:/prog.exe", "C:"},
        {"/opt/morlec/morlec", "/opt/morlec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(UtilsGetDirectory(c.path), c.expected);
    }
}

TEST(UtilsPaths, GetFileNameAndTitle) {
    struct Case {
        const char* path;
        const char* name;
        // The title ends at the last dot of the name, so "a.b.c" gives "a.b" and ".cfg" gives
        // nothing. Dots in folder names do not count.
        const char* title;
    };
    const Case cases[] = {
        {"C:\\dir\\prog.exe", "prog.exe", "prog"},
        {"C:\\dir/sub\\a.b.c", "a.b.c", "a.b"},
        {"/opt/a.b/prog", "prog", "prog"},
        {"dir/.cfg", ".cfg", ""},
        {"plain", "plain", "plain"},
        {"C:\\dir\\", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(UtilsGetFileName(c.path), c.name);
        EXPECT_EQ(UtilsGetFileTitle(c.path), c.title);
    }
}

TEST(UtilsPaths, ChangeExtension) {
    struct Case {
        const char* path;
        // Given without its dot, which is added even for an empty extension: "prog.exe" becomes
        // "prog.". Only the last extension is replaced, so "prog.tar.gz" becomes "prog.tar.MLX".
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\a.b\\prog", "cfg", "C:\\a.b\\prog.cfg"},
        {"C:\\x\\prog.exe", "", "C:\\x\\prog."},
        {"C:\\x\\prog.exe", "cfg2", "C:\\x\\prog.cfg2"},
        {"prog.tar.gz", "MLX", "prog.tar.MLX"},
        {"/opt/a.b/prog", "cfg", "/opt/a.b/prog.cfg"},
        {"/opt/x/morlec.bin", "cfg", "/opt/x/morlec.cfg"},
        {"./morlec", "cfg", "./morlec.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(UtilsChangeExtension(c.path, c.extension), c.expected);
    }
    // Removing takes the dot away as well, unlike a change to an empty extension.
    EXPECT_EQ(UtilsRemoveExtension("/opt/a.b/prog"), "/opt/a.b/prog");
    EXPECT_EQ(UtilsRemoveExtension("C:\\a.b\\prog.exe"), "C:\\a.b\\prog");
}

TEST(UtilsPaths, AppendAndMakePath) {
    struct Case {
        // A separator is added only if the folder does not end in one. An empty folder gets none,
        // because "/f" would name a file in the root instead of a relative one.
        const char* folder;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"", "f", "f"},
        {"C:\\d\\", "f", "C:\\d\\f"},
        {"C:\\d", "f", "C:\\d\\f"},
        {"\\\\SRV1\\Morlec", "m.cfg", "\\\\SRV1\\Morlec\\m.cfg"},
        {"C:/d/", "f", "C:/d/f"},
        {"/opt/x", "f", "/opt/x/f"},
        {"/opt/x/", "f", "/opt/x/f"},
        {"/", "f", "/f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(UtilsAppendPath(c.folder, c.name), c.expected);
    }
    EXPECT_EQ(UtilsMakePath("C:\\Proj", "Anlage", "MLX"), "C:\\Proj\\Anlage.MLX");
    EXPECT_EQ(UtilsMakePath("/srv/proj", "Anlage", "MLX"), "/srv/proj/Anlage.MLX");
    EXPECT_EQ(UtilsMakePath("", "t", ""), "t.");
}

}  // namespace
