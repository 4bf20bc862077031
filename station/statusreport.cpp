/*
 * Turns one status record into the two texts a monitoring tool reads, a plugin line and a JSON
 * object, together with an exit code. A record is first judged into a list of problems; the worst
 * of them gives the exit code, and the same list goes into the JSON. The German summary is worded
 * separately from the record's fields. Both entry points start their report with Begin and finish
 * it with End, which closes the JSON object, so further members must be added between the two.
 * Nothing is kept between calls.
 */
#include "station/statusreport.h"

#include <algorithm>
#include <vector>

#include "lib/utils/utils.h"
#include "station/stationtexts.h"

namespace {

// One reason for the verdict: the key tools read in the JSON object, and how bad it is.
struct Problem {
    // Points to a string literal, so copying a Problem is cheap and the key outlives the list.
    const char* key;
    // One of the StatusExitCode values; ExitCodeOf compares them as numbers.
    int exitCode;
};

const char* StatusName(int exitCode) {
    switch (exitCode) {
        case kStatusOk:
            return "OK";
        case kStatusWarning:
            return "WARNING";
        case kStatusCritical:
            return "CRITICAL";
        default:
            return "UNKNOWN";
    }
}

// The Latin-1 bytes above 0x7F stay as they are: the whole object is converted to UTF-8 where
// it leaves the program, as every other text.
std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a Latin-1 letter such as 0xE4 is negative and would count as a
        // control character below 0x20; the unsigned value prevents that.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += UtilsFormatText("\\u%04x", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* JsonFlag(bool value) {
    return value ? "true" : "false";
}

std::string Quoted(const std::string& caption) {
    return "\"" + caption + "\"";
}

// The pages that wait, in words.
std::string WaitingWords(const StationStatus& status) {
    if (status.waiting == 1) return "1 Ruf wartet";
    return UtilsFormatText("%zu Rufe warten", status.waiting);
}

// Whole seconds, rounded down: 1999 ms gives 1. With nothing waiting the result is 0, whatever
// oldestWaitMs holds.
uint32_t OldestWaitSeconds(const StationStatus& status) {
    return status.waiting > 0 ? status.oldestWaitMs / 1000 : 0;
}

std::string Summary(const StationStatus& status) {
    std::vector<std::string> facts;
    // The role is named only while the link is connected; the JSON object carries it regardless.
    if (status.winccConnected && !status.role.empty()) facts.push_back(status.role);
    if (status.winccConnected) {
        facts.emplace_back("WinCC verbunden");
    } else if (status.projectRuns) {
        facts.emplace_back("WinCC nicht verbunden");
    } else {
        facts.emplace_back("WinCC ohne laufendes Projekt");
    }
    facts.emplace_back(status.tavrixReachable ? "Tavrix erreichbar" : "Tavrix nicht erreichbar");
    std::string waiting = WaitingWords(status);
    // A wait below one second is left out, so the text never says "seit 0 s".
    if (OldestWaitSeconds(status) > 0) {
        waiting += UtilsFormatText(" (der \xE4lteste seit %u s)", OldestWaitSeconds(status));
    }
    facts.push_back(waiting);
    if (!status.storeFailure.empty()) {
        facts.push_back(std::string(kTextStoreFailed) + ": " + status.storeFailure);
    }
    if (status.notForwarded == 1) {
        facts.emplace_back(kTextFault);
    } else if (status.notForwarded > 1) {
        facts.push_back(UtilsFormatText(kTextFaults, status.notForwarded));
    }
    std::string summary;
    for (const std::string& fact : facts) {
        if (!summary.empty()) summary += ", ";
        summary += fact;
    }
    return summary;
}

// The phase and the record's age are decided first and return alone, because the other fields say
// nothing reliable then. An unknown verdict therefore never mixes with warnings or critical
// problems, and an empty list means OK.
std::vector<Problem> ProblemsOf(const StationStatus& status, const StatusLimits& limits) {
    switch (status.phase) {
        case StationPhase::kStarting:
            return {{"starting", kStatusUnknown}};
        case StationPhase::kEnding:
            return {{"ending", kStatusUnknown}};
        case StationPhase::kRunning:
            break;
    }
    // Strictly greater: with the default limit, an age of 30000 ms still counts as current and
    // 30001 ms is stale.
    if (status.ageMs > limits.staleAfterMs) return {{"stale", kStatusUnknown}};
    std::vector<Problem> problems;
    // Unreachable with no page waiting is no problem, although the summary still mentions it.
    if (!status.tavrixReachable && status.waiting > 0) {
        problems.push_back({"tavrix_unreachable", kStatusCritical});
    }
    if (status.projectRuns && !status.winccConnected) {
        problems.push_back({"wincc_not_connected", kStatusCritical});
    }
    if (!status.storeFailure.empty()) problems.push_back({"store_failure", kStatusCritical});
    // Compared in milliseconds, not in the rounded seconds shown: with the default limit, 60500 ms
    // warns while the texts say 60 s.
    if (status.waiting > 0 && status.oldestWaitMs > limits.oldestWaitWarningMs) {
        problems.push_back({"oldest_wait", kStatusWarning});
    }
    if (status.notForwarded > 0) problems.push_back({"not_forwarded", kStatusWarning});
    return problems;
}

int ExitCodeOf(const std::vector<Problem>& problems) {
    int exitCode = kStatusOk;
    // Relies on the codes rising with severity: a warning (1) beside a critical problem (2) gives
    // 2.
    for (const Problem& problem : problems) exitCode = std::max(exitCode, problem.exitCode);
    return exitCode;
}

std::string JsonProblems(const std::vector<Problem>& problems) {
    std::string out = "[";
    for (const Problem& problem : problems) {
        // Longer than the opening bracket means a key is already there, so a comma is due.
        if (out.size() > 1) out += ",";
        out += JsonText(problem.key);
    }
    return out + "]";
}

// The line without performance data, and the JSON object's first members.
StatusReport Begin(int exitCode, const std::string& summary, const std::vector<Problem>& problems,
                   const std::string& caption) {
    StatusReport report;
    report.exitCode = exitCode;
    report.line = std::string("MORLEC ") + StatusName(exitCode) + " - " + summary;
    // The object is left open here, so that members can still be appended.
    report.json = std::string("{\"status\":") + JsonText(StatusName(exitCode)) +
                  ",\"exit_code\":" + std::to_string(exitCode) +
                  ",\"summary\":" + JsonText(summary) + ",\"problems\":" + JsonProblems(problems) +
                  ",\"caption\":" + JsonText(caption);
    return report;
}

// Must come last, once per report: whatever is appended afterwards would stand outside the JSON
// object.
void End(StatusReport& report) {
    report.line += "\n";
    report.json += "}\n";
}

}  // namespace

StatusReport StatusReportOf(const StationStatus& status, const StatusLimits& limits) {
    const std::vector<Problem> problems = ProblemsOf(status, limits);
    const int exitCode = ExitCodeOf(problems);
    std::string summary;
    switch (status.phase) {
        case StationPhase::kStarting:
            summary = "Morlec f\xFCr " + Quoted(status.caption) + " startet noch";
            break;
        case StationPhase::kEnding:
            summary = "Morlec f\xFCr " + Quoted(status.caption) + " endet";
            break;
        case StationPhase::kRunning:
            // The same test as in ProblemsOf, so the wording and the "stale" key always appear
            // together; change both or neither.
            if (status.ageMs > limits.staleAfterMs) {
                summary = UtilsFormatText("Zustand von %s seit %u s nicht erneuert",
                                          Quoted(status.caption).c_str(), status.ageMs / 1000);
            } else {
                summary = Summary(status);
            }
            break;
    }
    StatusReport report = Begin(exitCode, summary, problems, status.caption);
    // The figures of a state that is not current would be taken for current ones.
    if (exitCode != kStatusUnknown) {
        // Performance data follows the bar, in the plugin convention.
        report.line += UtilsFormatText(
            " | waiting=%zu oldest_wait_s=%u not_forwarded=%zu possible_doubles=%zu",
            status.waiting, OldestWaitSeconds(status), status.notForwarded, status.possibleDoubles);
    }
    // Unlike the line, the object carries the figures even for an unknown verdict; status and
    // age_s tell a reader how far to rely on them.
    report.json += ",\"project\":" + JsonText(status.project) +
                   ",\"role\":" + JsonText(status.role) +
                   ",\"project_runs\":" + JsonFlag(status.projectRuns) +
                   ",\"wincc_connected\":" + JsonFlag(status.winccConnected) +
                   ",\"tavrix_reachable\":" + JsonFlag(status.tavrixReachable) +
                   UtilsFormatText(
                       ",\"waiting\":%zu,\"oldest_wait_s\":%u,\"not_forwarded\":%zu,"
                       "\"possible_doubles\":%zu",
                       status.waiting, OldestWaitSeconds(status), status.notForwarded,
                       status.possibleDoubles) +
                   ",\"store_failure\":" + JsonText(status.storeFailure) +
                   UtilsFormatText(",\"age_s\":%u", status.ageMs / 1000);
    End(report);
    return report;
}

// Without a record there are no figures: the verdict is always unknown, the line has no
// performance data, and the object ends after the caption. The key tells the three reasons apart
// for tools.
StatusReport StatusReportWithout(const std::string& caption, StatusNoAnswer why) {
    std::string summary;
    const char* key = "";
    switch (why) {
        case StatusNoAnswer::kNotRunning:
            summary = "kein Morlec f\xFCr " + Quoted(caption) + " l\xE4uft";
            key = "not_running";
            break;
        case StatusNoAnswer::kSilent:
            summary = "Morlec f\xFCr " + Quoted(caption) + " antwortet nicht";
            key = "no_answer";
            break;
        case StatusNoAnswer::kUnreadable:
            summary = "die Antwort von Morlec f\xFCr " + Quoted(caption) + " ist nicht lesbar";
            key = "unreadable_answer";
            break;
    }
    StatusReport report = Begin(kStatusUnknown, summary, {{key, kStatusUnknown}}, caption);
    End(report);
    return report;
}
