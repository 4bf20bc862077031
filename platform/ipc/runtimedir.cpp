#include "platform/ipc/runtimedir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool EnsurePrivateDir(const std::string& dir, std::string* error) {
    if (mkdir(dir.c_str(), 0700) == 0) {
        // The umask may have taken bits the owner needs (0277 leaves 0500, where no endpoint
        // can be made): the folder is ours, so it gets exactly 0700.
        chmod(dir.c_str(), 0700);
    } else if (errno != EEXIST) {
        if (error) *error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = dir + " is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (error) *error = dir + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 0077) != 0) {
        if (error) *error = dir + " may be entered by other users (mode must be 0700)";
        return false;
    }
    // A private folder that its owner cannot write into (left so by an earlier start under
    // a strict umask) is given back the owner's rights.
    if ((st.st_mode & 0700) != 0700 && chmod(dir.c_str(), 0700) != 0) {
        if (error) *error = dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::string IpcRuntimeDir(std::string* error) {
    std::string dir;
    if (const char* own = std::getenv("MORLEC_RUNTIME_DIR"); own && *own) {
        dir = own;
    } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        dir = std::string(xdg) + "/morlec";
    } else {
        dir = "/tmp/morlec-" + std::to_string(geteuid());
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!EnsurePrivateDir(dir, error)) return {};
    return dir;
}

std::string IpcEndpointPath(const std::string& name, std::string* error) {
    if (name.empty() || name.find('/') != std::string::npos) {
        if (error) *error = "invalid endpoint name";
        return {};
    }
    std::string dir = IpcRuntimeDir(error);
    if (dir.empty()) return {};
    return dir + "/" + name;
}
