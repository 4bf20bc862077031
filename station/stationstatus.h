#pragma once

// The station's state as a monitoring tool asks for it: the record the window thread
// publishes at every supervision tick, and its text on the single-instance endpoint, where
// "morlec --status" reads it back. The text is one "key=value" line a field, after a first
// line that names the format, so a later version may add fields that an older reader skips.
// Texts are Latin-1, as everywhere in the program; a line end inside one is sent as a blank.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the instance is in its life.
enum class StationPhase {
    kStarting,  // the window opens; no supervision tick has published a state yet
    kRunning,   // the supervision publishes its state at every tick
    kEnding,    // the window has closed and the parts stop
};

struct StationStatus {
    StationPhase phase = StationPhase::kStarting;
    // How long ago the window thread published this record, in milliseconds: set when the
    // endpoint answers, so a window thread that hangs shows in it.
    uint32_t ageMs = 0;
    // "Morlec - <project>" and the "Project" setting.
    std::string caption;
    std::string project;
    // The name of the redundancy state shown in group box 1025 ("Master", "Standby",
    // "Einzelplatz", ...); empty while none was read since the last connection attempt.
    std::string role;
    // The runtime runs a project, and the link is connected to it.
    bool projectRuns = false;
    bool winccConnected = false;
    // The kept Tavrix object exists with its subscription, and the outbox's head has not
    // failed to reach the server.
    bool tavrixReachable = false;
    // The outbox: the commands not yet done, how long the oldest has waited, those that may
    // have reached Tavrix twice, and why its commands wait in memory only (empty while the
    // store takes them).
    size_t waiting = 0;
    uint32_t oldestWaitMs = 0;
    size_t possibleDoubles = 0;
    std::string storeFailure;
    // The page log's faults the operator has not looked at yet (messages not forwarded,
    // refusals).
    size_t notForwarded = 0;
};

// The longest text a field carries on the endpoint; a longer one is cut there.
inline constexpr size_t kStationStatusMaxText = 512;
// No encoded record is longer than this.
inline constexpr size_t kStationStatusMaxBytes = 4096;

// The record as the endpoint sends it.
std::string StationStatusEncode(const StationStatus& status);
// The record read back; nothing when the text is not of this format (its first line), or a
// field the reader knows does not read as its kind. Unknown keys are skipped.
std::optional<StationStatus> StationStatusDecode(std::string_view text);
