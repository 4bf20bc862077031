#pragma once

// The parts' context: what the station's parts and jobs are handed from main or from a test
// instead of reading it from process-wide state. Today it holds the timer intervals, so that
// a test can run the supervision and the partner mirroring at its own speed; the other
// things a part reaches the outside through are to be handed in here too.

#include <cstdint>

// The station's timer intervals in milliseconds, with the values the program runs with.
struct StationTimings {
    // The supervision: its first tick soon after opening, then one after each tick.
    uint32_t firstTickDelay = 100;
    uint32_t tickInterval = 1000;
    // The partner mirroring: a pass at most this often, checked at each supervision tick.
    uint32_t mirrorInterval = 30000;
};

struct StationContext {
    StationTimings timings;
};
