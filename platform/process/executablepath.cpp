/*
 * Answers with the path a test has set, else asks the kernel through /proc/self/exe; one mutex
 * guards that override.
 */
#include "platform/process/executablepath.h"

#include <unistd.h>

#include <climits>
#include <mutex>

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string PlatformProgramPathSetForTest() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_override;
}

void PlatformSetProgramPathForTest(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = path;
}

std::string PlatformExecutablePath() {
    std::string path = PlatformProgramPathSetForTest();
    if (!path.empty()) return path;
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the returned length bounds the string; a failure
    // gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}
