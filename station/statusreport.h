#pragma once

// What "morlec --status" prints of the running instance's state: one line in the convention
// of monitoring plugins (Nagios, Icinga, and the agents that run theirs) and its exit code,
// or the same state as one JSON object for other tools.
//
//   MORLEC OK - Master, WinCC verbunden, Tavrix erreichbar, 0 Rufe warten | waiting=0 ...
//
// CRITICAL: Tavrix cannot be reached while pages wait, WinCC runs a project that the station
// is not connected to, or the store cannot be written. WARNING: the oldest waiting page is
// older than the limit, or the page log holds faults the operator has not looked at yet.
// UNKNOWN: no instance answered, it answered nothing readable, it is still starting or
// already ending, or its state is older than the limit (its window thread hangs). Otherwise
// OK. Texts are Latin-1; the caller converts them where they leave the program.

#include <cstdint>
#include <string>

#include "station/stationstatus.h"

// The exit codes of a monitoring plugin.
enum StatusExitCode : int {
    kStatusOk = 0,
    kStatusWarning = 1,
    kStatusCritical = 2,
    kStatusUnknown = 3,
};

// What the state is judged by.
struct StatusLimits {
    // A page waiting longer than this is a warning.
    uint32_t oldestWaitWarningMs = 60000;
    // A state the window thread published longer ago than this tells nothing reliable.
    uint32_t staleAfterMs = 30000;
};

// Why no state came.
enum class StatusNoAnswer {
    kNotRunning,  // nobody serves the project's endpoint
    kSilent,      // the instance took the request and did not answer in time
    kUnreadable,  // the answer is not a state of this program
};

struct StatusReport {
    int exitCode = kStatusUnknown;
    // The plugin line and the JSON object, each ended by a line end.
    std::string line;
    std::string json;
};

// The report of the state an instance answered with.
StatusReport StatusReportOf(const StationStatus& status, const StatusLimits& limits);
// The report when no state came from the instance for caption.
StatusReport StatusReportWithout(const std::string& caption, StatusNoAnswer why);
