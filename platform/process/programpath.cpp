#include "platform/process/programpath.h"

#include <unistd.h>

#include <climits>
#include <mutex>

#include "platform/process/programfolder.h"

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string PlatformExecutablePath() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string PlatformProgramPath() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    const std::string executable = PlatformExecutablePath();
    const ProgramFolderChoice choice = PlatformProgramFolder();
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

void PlatformSetProgramPathForTest(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = path;
}
