/*
 * Counts a process's open descriptors from its fd folder in /proc, either once or as the lowest of
 * eleven readings over about 200 ms.
 */
#include "tests/support/descriptors.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

size_t OpenDescriptors(pid_t pid) {
    size_t count = 0;
    // A folder that cannot be opened gives 0. When a process counts itself, the descriptor opendir
    // holds is included.
    if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

size_t IdleDescriptors(pid_t pid) {
    size_t fewest = OpenDescriptors(pid);
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fewest = std::min(fewest, OpenDescriptors(pid));
    }
    return fewest;
}
