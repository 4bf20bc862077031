// The soak of a redundant pair at full length: ten minutes at 50 state changes a second, a
// switchover every minute, a restart of the Master's tavrix-sim every three minutes. Prints
// the figures and ends with status 1 when a page was lost or doubled (beyond the ones the
// diagnostics announced) or morlec's resident memory grew by more than 2 MiB after the
// first minute.

#include <cstdio>
#include <string>

#include "tests/e2e/station/soakrun.h"

int main() {
    const SoakResult result = RunSoak(LongSoak());
    std::printf("%s", SoakSummary(result).c_str());
    bool ok = SoakPassed(result);
    for (const SoakStationResult& s : result.stations) ok = ok && s.lastKiB <= s.firstKiB + 2048;
    // The journals of ten minutes are long; their ends show what went wrong.
    constexpr size_t kReportTail = 20000;
    const std::string& report = result.report;
    if (!report.empty()) {
        std::printf(
            "%s",
            report.substr(report.size() > kReportTail ? report.size() - kReportTail : 0).c_str());
    }
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
