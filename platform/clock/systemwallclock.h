#pragma once

#include "platform/clock/wallclock.h"

// The system's time of day; main makes the one the program's parts read.
class CSystemWallClock final : public IWallClock {
public:
    int64_t UnixMs() override;
};
