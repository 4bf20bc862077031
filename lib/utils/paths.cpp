#include "lib/utils/utils.h"

#include <string>

namespace {

// Position of the last separator of a path, counting the backslash and, because '/' is
// the native separator here, the forward slash too; npos when there is neither.
size_t LastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

}  // namespace

std::string UtilsGetDirectory(const std::string& path) {
    if (path.empty()) return ".";
    size_t backslash = path.rfind('\\');
    if (backslash != std::string::npos) {
        std::string folder = path.substr(0, backslash);
        // A drive root keeps its backslash, so "C:\prog.exe" gives "C:\" and not "C:".
        if (!folder.empty() && folder.back() == ':') folder += '\\';
        return folder;
    }
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash);
    return ".";
}

std::string UtilsGetFileName(const std::string& path) {
    size_t backslash = path.rfind('\\');
    if (backslash != std::string::npos) return path.substr(backslash + 1);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(slash + 1);
    return path;
}

std::string UtilsGetFileTitle(const std::string& path) {
    std::string name = UtilsGetFileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string UtilsRemoveExtension(const std::string& path) {
    // A dot before the last separator belongs to a folder name and is no extension.
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    size_t separator = LastSeparator(path);
    if (separator != std::string::npos && dot < separator) return path;
    return path.substr(0, dot);
}

std::string UtilsChangeExtension(const std::string& path, const std::string& extension) {
    return UtilsRemoveExtension(path) + "." + extension;
}

std::string UtilsAppendPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    if (last == '\\' || last == '/') return folder + name;
    // A folder written with forward slashes is a native path and is joined the same way;
    // every other folder (drive and network paths, bare names) gets the backslash.
    size_t separator = LastSeparator(folder);
    char joint = (separator != std::string::npos && folder[separator] == '/') ? '/' : '\\';
    return folder + joint + name;
}

std::string UtilsMakePath(const std::string& folder, const std::string& title,
                          const std::string& extension) {
    return UtilsAppendPath(folder, title + "." + extension);
}
