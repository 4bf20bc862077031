#pragma once

#include <cstdint>

// The time of day as the parts stamp what they keep for longer than a run: milliseconds since
// 1970-01-01 00:00 UTC. Unlike the tick count it means the same after a restart. Each part is
// handed the clock it reads, so a test sets the time a part sees.
class IWallClock {
public:
    virtual ~IWallClock() = default;
    virtual int64_t UnixMs() = 0;
};
