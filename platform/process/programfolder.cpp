/*
 * Decides where the program's files go and creates those folders. PlatformProgramFolder gathers
 * the executable path, the environment and the home folder into ProgramFolderInputs, and
 * ProgramFolderFor turns them into a choice without asking the system, so the rule depends on its
 * inputs alone. ProgramFolderMake then creates what the choice names, for an installed program
 * only. An empty path in a choice means that the folder could not be determined.
 */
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

// The size test keeps the root: "///" becomes "/", not an empty path.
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
    // getpwuid_r puts the entry's strings into this buffer, so the home folder must be copied into
    // the result before the buffer goes.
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
    // realpath fails when the path does not exist; the path then stays as given, so the comparison
    // with the program's folder still has a value.
    if (::realpath(path.c_str(), buffer)) return buffer;
    return path;
}

// Each missing level is made in turn; the folders above the last get the mode the XDG base
// directories ask for as well.
bool MakeFolders(const std::string& folder, std::string* error) {
    // For "/home/u/.config" this makes "/home", "/home/u" and "/home/u/.config" in turn. Starting
    // at 1 keeps the leading '/' from giving an empty level.
    for (size_t end = 1; end <= folder.size(); ++end) {
        if (end != folder.size() && folder[end] != '/') continue;
        const std::string level = folder.substr(0, end);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = level + ": " + std::strerror(errno);
            return false;
        }
    }
    // mkdir reports EEXIST for a plain file too, so only this check shows that the last level is a
    // folder.
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        if (error) *error = folder + ": not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::string ProgramConfigHomeFor(const std::string& xdgConfigHome, const std::string& home) {
    if (!xdgConfigHome.empty() && xdgConfigHome[0] == '/')
        return WithoutTrailingSlashes(xdgConfigHome);
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home) + "/.config";
}

std::string ProgramStateHomeFor(const std::string& xdgStateHome, const std::string& home) {
    if (!xdgStateHome.empty() && xdgStateHome[0] == '/')
        return WithoutTrailingSlashes(xdgStateHome);
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home) + "/.local/state";
}

ProgramFolderChoice ProgramFolderFor(const ProgramFolderInputs& inputs) {
    ProgramFolderChoice choice;
    const std::string folder = FolderOf(inputs.executable);
    // "/usr/bin/morlec" lies in "/usr/bin" and matches a bindir of "/usr/bin/"; a program in
    // "/usr/bin/sub" does not.
    choice.installed =
        !inputs.installBindir.empty() && WithoutTrailingSlashes(inputs.installBindir) == folder;
    if (!choice.installed) {
        choice.folder = folder;
        choice.stateFolder = folder;
        return choice;
    }
    const std::string configHome = ProgramConfigHomeFor(inputs.xdgConfigHome, inputs.home);
    if (!configHome.empty()) choice.folder = configHome + "/morlec";
    const std::string stateHome = ProgramStateHomeFor(inputs.xdgStateHome, inputs.home);
    if (!stateHome.empty()) choice.stateFolder = stateHome + "/morlec";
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
    inputs.xdgStateHome = Environment("XDG_STATE_HOME");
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
    if (choice.stateFolder.empty()) {
        if (error) *error = "no state folder: neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    // The state folder is tried only once the configuration folder exists, so error holds the
    // first failure.
    return MakeFolders(choice.folder, error) && MakeFolders(choice.stateFolder, error);
}
