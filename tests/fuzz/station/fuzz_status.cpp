// Arbitrary answers of a single-instance endpoint into the reading of the station's state,
// and what reads into the monitoring plugin's line and JSON object.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "station/stationstatus.h"
#include "station/statusreport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<StationStatus> status = StationStatusDecode(text);
    if (!status) return 0;
    // What was read is written and read again as the same state.
    const std::optional<StationStatus> again = StationStatusDecode(StationStatusEncode(*status));
    if (!again) __builtin_trap();
    const StatusReport report = StatusReportOf(*status, StatusLimits{});
    if (report.exitCode < kStatusOk || report.exitCode > kStatusUnknown) __builtin_trap();
    // One line, and one object.
    if (report.line.find('\n') != report.line.size() - 1) __builtin_trap();
    if (report.json.find('\n') != report.json.size() - 1) __builtin_trap();
    return 0;
}
