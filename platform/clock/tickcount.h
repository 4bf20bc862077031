#pragma once

#include <cstdint>

// The system's tick count: milliseconds from a monotonic clock, as an unsigned 32-bit
// number that wraps after about 49.7 days.
uint32_t PlatformTickCount();

// Tests fix the tick count to a value of their own (it then stays there until changed),
// so a deadline across the wrap is tested without waiting. Clear returns to the clock.
void PlatformSetTickCountForTest(uint32_t ticks);
void PlatformClearTickCountForTest();
