/*
 * Reads the clock once, so the milliseconds belong to the same instant as the printed second.
 */
#include "platform/trace/timestamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string TimeStamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    // Fills the caller's own struct, so concurrent calls share no result buffer.
    localtime_r(&seconds, &local);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms));
    return buffer;
}
