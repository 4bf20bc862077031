#pragma once

#include <chrono>
#include <cstdint>

// The tick count as the parts read it: milliseconds from a monotonic clock, as an unsigned
// 32-bit number that wraps after about 49.7 days. Each part is handed the clock it reads, so
// a test runs its parts on a clock of its own and two stations in one process keep their own
// time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t TickCount() = 0;
    // The wall-clock time the page log stamps its rows with: milliseconds since 1970 (UTC).
    virtual int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};
