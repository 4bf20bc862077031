#include "lib/utils/utils.h"

#include <glob.h>
#include <sys/stat.h>

#include <string>

namespace {

// The name's wildcards are * and ?; every other character, the backslash and '[' too,
// stands for itself. glob reads '[' as a character class, so it is written as "[[]".
std::string GlobPattern(const std::string& name) {
    std::string pattern;
    pattern.reserve(name.size());
    for (char c : name) {
        if (c == '[')
            pattern += "[[]";
        else
            pattern += c;
    }
    return pattern;
}

}  // namespace

bool UtilsFileExists(const std::string& name) {
    if (name.empty()) return false;
    glob_t found{};
    // GLOB_PERIOD lets a wildcard match a leading dot too: a hidden file counts like any
    // other. The sorted first entry stands for the search's first result.
    int result = glob(GlobPattern(name).c_str(), GLOB_NOESCAPE | GLOB_PERIOD, nullptr, &found);
    bool exists = false;
    if (result == 0 && found.gl_pathc > 0) {
        struct stat status {};
        // An entry that cannot be followed (a dangling link) is still an entry, not a folder.
        exists = stat(found.gl_pathv[0], &status) != 0 || !S_ISDIR(status.st_mode);
    }
    globfree(&found);
    return exists;
}
