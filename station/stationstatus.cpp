/*
 * Turns a station's status into a text record and back. The record is a format line followed by
 * one key=value line for each field; StationStatusEncode writes it through AddText, and
 * StationStatusDecode splits it into lines and hands each to ReadField, which picks the reader for
 * the key. The keys and the phase words must be the same on both sides. A malformed known field
 * rejects the whole record, whereas an unknown key is passed over.
 */
#include "station/stationstatus.h"

#include <charconv>
#include <limits>

namespace {

// Compared as a whole line when decoding, so changing it makes either side refuse the other's
// records.
constexpr std::string_view kFormatLine = "morlec-status 1";

constexpr std::string_view kStarting = "starting";
constexpr std::string_view kRunning = "running";
constexpr std::string_view kEnding = "ending";

std::string_view PhaseName(StationPhase phase) {
    switch (phase) {
        case StationPhase::kStarting:
            return kStarting;
        case StationPhase::kRunning:
            return kRunning;
        case StationPhase::kEnding:
            return kEnding;
    }
    // Reached only by a value outside the enumerators, which an enum variable can still hold.
    return kStarting;
}

// The value may contain '=', since decoding splits at the first one: "caption=a=b" reads back as
// "a=b". Keys are written as given and must hold neither '=' nor a line end.
void AddText(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out += '=';
    // A line end would end the field; the rest of a long text is left out.
    for (char c : value.substr(0, kStationStatusMaxText)) out += (c == '\n' || c == '\r') ? ' ' : c;
    out += '\n';
}

void AddNumber(std::string& out, std::string_view key, uint64_t value) {
    AddText(out, key, std::to_string(value));
}

// A whole decimal number that fits into T, nothing else.
template <typename T>
bool ReadNumber(std::string_view text, T& value) {
    if (text.empty()) return false;
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars takes no sign or leading space for an unsigned number and stops at the first
    // non-digit, so the end check refuses "12x"; a number beyond 64 bits comes back as an error.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // Without this the cast would wrap silently: for a 32-bit T, 4294967296 would become 0.
    if (number > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(number);
    return true;
}

bool ReadFlag(std::string_view text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

// Takes any text, even an empty one; it returns true so that ReadField can treat it like the other
// readers.
bool ReadText(std::string_view text, std::string& value) {
    value = text;
    return true;
}

bool ReadPhase(std::string_view text, StationPhase& phase) {
    // Compares with the names PhaseName writes, so the words exist only once; a new phase must be
    // added to this list as well, or its records are refused.
    for (StationPhase one :
         {StationPhase::kStarting, StationPhase::kRunning, StationPhase::kEnding}) {
        if (text == PhaseName(one)) {
            phase = one;
            return true;
        }
    }
    return false;
}

bool ReadField(std::string_view key, std::string_view value, StationStatus& status) {
    if (key == "phase") return ReadPhase(value, status.phase);
    if (key == "age_ms") return ReadNumber(value, status.ageMs);
    if (key == "caption") return ReadText(value, status.caption);
    if (key == "project") return ReadText(value, status.project);
    if (key == "role") return ReadText(value, status.role);
    if (key == "project_runs") return ReadFlag(value, status.projectRuns);
    if (key == "wincc_connected") return ReadFlag(value, status.winccConnected);
    if (key == "tavrix_reachable") return ReadFlag(value, status.tavrixReachable);
    if (key == "waiting") return ReadNumber(value, status.waiting);
    if (key == "oldest_wait_ms") return ReadNumber(value, status.oldestWaitMs);
    if (key == "possible_doubles") return ReadNumber(value, status.possibleDoubles);
    if (key == "store_failure") return ReadText(value, status.storeFailure);
    if (key == "not_forwarded") return ReadNumber(value, status.notForwarded);
    // A field of a later version.
    return true;
}

}  // namespace

std::string StationStatusEncode(const StationStatus& status) {
    std::string out(kFormatLine);
    out += '\n';
    AddText(out, "phase", PhaseName(status.phase));
    AddNumber(out, "age_ms", status.ageMs);
    AddText(out, "caption", status.caption);
    AddText(out, "project", status.project);
    AddText(out, "role", status.role);
    AddNumber(out, "project_runs", status.projectRuns ? 1 : 0);
    AddNumber(out, "wincc_connected", status.winccConnected ? 1 : 0);
    AddNumber(out, "tavrix_reachable", status.tavrixReachable ? 1 : 0);
    AddNumber(out, "waiting", status.waiting);
    AddNumber(out, "oldest_wait_ms", status.oldestWaitMs);
    AddNumber(out, "possible_doubles", status.possibleDoubles);
    AddText(out, "store_failure", status.storeFailure);
    AddNumber(out, "not_forwarded", status.notForwarded);
    return out;
}

// Returns either a complete result or nothing: fields already read are dropped when a later line
// fails. A field that does not appear keeps StationStatus's initial value, and of a repeated key
// the last one counts.
std::optional<StationStatus> StationStatusDecode(std::string_view text) {
    if (text.size() > kStationStatusMaxBytes) return std::nullopt;
    size_t end = text.find('\n');
    // Needs the line end too, so a bare format line without one is refused, while one with it and
    // no fields decodes to the initial values.
    if (end == std::string_view::npos || text.substr(0, end) != kFormatLine) return std::nullopt;
    StationStatus status;
    size_t begin = end + 1;
    while (begin < text.size()) {
        end = text.find('\n', begin);
        // Every field ends with its line end: a record cut short reads as none.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        const size_t equals = line.find('=');
        // Refuses an empty line, a line without '=' and one with an empty key; an empty value
        // passes here and is left to the field's reader.
        if (equals == std::string_view::npos || equals == 0) return std::nullopt;
        if (!ReadField(line.substr(0, equals), line.substr(equals + 1), status)) {
            return std::nullopt;
        }
    }
    return status;
}
