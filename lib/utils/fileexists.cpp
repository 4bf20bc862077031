#include "lib/utils/utils.h"

#include <optional>
#include <string>

#include "platform/fs/fs.h"

bool UtilsFileExists(IFsBackend& files, const std::string& name) {
    if (name.empty()) return false;
    // The first entry of the search stands for the search's first result.
    const std::optional<std::string> found = FsFindFirst(files, name);
    if (!found) return false;
    FsStatus status;
    // An entry that cannot be followed (a dangling link) is still an entry, not a folder.
    return FsStat(files, *found, status) != 0 || status.kind != FsKind::kFolder;
}
