/*
 * Reads system_clock, so a later call can return less after a clock change.
 */
#include "platform/clock/systemwallclock.h"

#include <chrono>

int64_t CSystemWallClock::UnixMs() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}
