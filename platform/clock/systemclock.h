#pragma once

#include "platform/clock/clock.h"

// The system's monotonic clock; main makes the one the program's parts read.
class CSystemClock final : public IClock {
public:
    uint32_t TickCount() override;
};
