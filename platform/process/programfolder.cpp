#include "platform/process/programfolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/process/executablepath.h"

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string FolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
    return path;
}

}  // namespace

std::string ProgramConfigHomeFor(const std::string& xdgConfigHome, const std::string& home) {
    if (!xdgConfigHome.empty() && xdgConfigHome[0] == '/')
        return WithoutTrailingSlashes(xdgConfigHome);
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home) + "/.config";
}

ProgramFolderChoice ProgramFolderFor(const ProgramFolderInputs& inputs) {
    ProgramFolderChoice choice;
    const std::string folder = FolderOf(inputs.executable);
    choice.installed =
        !inputs.installBindir.empty() && WithoutTrailingSlashes(inputs.installBindir) == folder;
    if (!choice.installed) {
        choice.folder = folder;
        return choice;
    }
    const std::string configHome = ProgramConfigHomeFor(inputs.xdgConfigHome, inputs.home);
    if (!configHome.empty()) choice.folder = configHome + "/morlec";
    return choice;
}

std::string PlatformConfigHome() {
    return ProgramConfigHomeFor(Environment("XDG_CONFIG_HOME"), HomeFolder());
}

ProgramFolderChoice PlatformProgramFolder() {
    ProgramFolderInputs inputs;
    inputs.executable = PlatformExecutablePath();
    inputs.installBindir = Resolved(MORLEC_INSTALL_BINDIR);
    inputs.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    inputs.home = HomeFolder();
    return ProgramFolderFor(inputs);
}

bool PlatformMakeProgramFolder(std::string* error) {
    return ProgramFolderMake(PlatformProgramFolder(), error);
}

bool ProgramFolderMake(const ProgramFolderChoice& choice, std::string* error) {
    if (choice.folder.empty()) {
        if (error) *error = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    if (!choice.installed) return true;
    // Each missing level is made in turn; the folders above the program folder get the
    // mode the XDG base directories ask for as well.
    for (size_t end = 1; end <= choice.folder.size(); ++end) {
        if (end != choice.folder.size() && choice.folder[end] != '/') continue;
        const std::string level = choice.folder.substr(0, end);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = level + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat status {};
    if (::stat(choice.folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        if (error) *error = choice.folder + ": not a folder";
        return false;
    }
    return true;
}
