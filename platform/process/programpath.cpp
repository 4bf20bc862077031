/*
 * Gives the path that the program's files are named after: a test's path first, else the running
 * file, moved to the configuration folder when installed.
 */
#include "platform/process/programpath.h"

#include "platform/process/programfolder.h"

std::string PlatformProgramPath() {
    std::string path = PlatformProgramPathSetForTest();
    if (!path.empty()) return path;
    const std::string executable = PlatformExecutablePath();
    const ProgramFolderChoice choice = PlatformProgramFolder();
    // An installed program without a configuration folder keeps the executable's own path.
    if (!choice.installed || choice.folder.empty()) return executable;
    const size_t slash = executable.rfind('/');
    return choice.folder + "/" +
           (slash == std::string::npos ? executable : executable.substr(slash + 1));
}

std::string PlatformProgramFolderInUse() {
    const std::string path = PlatformProgramPath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
