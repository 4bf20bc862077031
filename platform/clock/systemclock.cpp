/*
 * Cuts steady-clock milliseconds to their low 32 bits, so 4294967301 ms reads as 5.
 */
#include "platform/clock/systemclock.h"

#include <chrono>

uint32_t CSystemClock::TickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}
