/*
 * Asks Linux for the executable's path through /proc/self/exe on each call, unless a mutex-guarded
 * override is set.
 */
#include "platform/process/programpath.h"

#include <unistd.h>

#include <climits>
#include <mutex>

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string PlatformProgramPath() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so n alone bounds the text; failure gives an empty
    // path.
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

void PlatformSetProgramPathForTest(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = path;
}
