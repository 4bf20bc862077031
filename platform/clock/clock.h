#pragma once

#include <cstdint>

// The tick count as the parts read it: milliseconds from a monotonic clock, as an unsigned
// 32-bit number that wraps after about 49.7 days. Each part is handed the clock it reads, so
// a test runs its parts on a clock of its own and two stations in one process keep their own
// time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t TickCount() = 0;
};
