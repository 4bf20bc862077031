#pragma once

// The soak of a redundant pair: both plants see the same steady stream of state changes,
// the Master pages them, the roles switch over at intervals (the stream paused around each
// switch), and the Master's tavrix-sim is killed and started again at intervals. Every page
// decided while a server was away waits in the station's outbox and reaches the server once
// it is back: the run counts what each station was asked to forward against what reached
// its server, message by message (lost, doubled), and samples morlec's resident memory.

#include <chrono>
#include <cstdint>
#include <string>

struct SoakPlan {
    std::chrono::seconds length;
    std::chrono::seconds switchEvery;
    std::chrono::seconds restartEvery;
    // When the first memory reading is taken; the last one ends the run.
    std::chrono::seconds memoryAfter;
    uint32_t changesPerSecond = 50;
};

// Ten minutes, a switchover a minute, a restart every three minutes.
SoakPlan LongSoak();
// A minute's scale for the test runs; MORLEC_SOAK_SECONDS lengthens it.
SoakPlan ShortSoak();

struct SoakStationResult {
    size_t comes = 0;        // comes (and as many goes) while the station was Master
    size_t sends = 0;        // send2 in its server's journal
    size_t gones = 0;        // GoneCid in its server's journal
    size_t failedSends = 0;  // first failures the diagnostics reported (then retried)
    size_t failedGones = 0;
    size_t rejected = 0;
    // The most send2 of one message beyond the comes it had while the station was Master.
    size_t excess = 0;
    // Over all messages: comes and goes with no command in the journal, and commands beyond
    // the comes and goes.
    size_t lost = 0;
    size_t doubled = 0;
    // Commands the outbox sent again after a connection broke before the answer.
    size_t possibleDoubles = 0;
    // What the station's page log tells: its rows of came and gone (one for every change its
    // WinCC reported, Master or Standby), and of the commands it queued; the changes it has no
    // row for, the rows beyond the changes, and the queued commands that differ from the
    // comes and goes it had as Master.
    size_t loggedCame = 0;
    size_t loggedGone = 0;
    size_t loggedQueued = 0;
    size_t logMissing = 0;
    size_t logExtra = 0;
    size_t logQueuedOff = 0;
    uint64_t firstKiB = 0;
    uint64_t lastKiB = 0;
};

struct SoakResult {
    std::string failure;  // what stopped the run; empty when it ran to its end
    size_t changes = 0;
    size_t switchovers = 0;
    size_t restarts = 0;
    SoakStationResult stations[2];
    std::string report;  // the journals and outputs when something went wrong
};

SoakResult RunSoak(const SoakPlan& plan);
// Whether the run lost, doubled (beyond what was announced) or left unaccounted anything.
bool SoakPassed(const SoakResult& result);
// The figures of a run, one line each.
std::string SoakSummary(const SoakResult& result);
