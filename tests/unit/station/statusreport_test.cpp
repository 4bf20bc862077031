/*
 * Checks how a station's status becomes a monitoring result and how it travels there. A table
 * changes one healthy status row by row and compares the plugin line, the exit code and the
 * problem list of each; further tests cover the caller's limits, the full JSON object and the
 * reports made when no status could be had. The text record between encoder and decoder is tested
 * for round trip, cut texts, unknown fields and refusal of malformed input. The last test
 * publishes to a status board on a fake clock and reads back the state with its age.
 */
#include "station/statusreport.h"

#include <string>

#include <gtest/gtest.h>

#include "station/statusboard.h"
#include "tests/support/fakeclock.h"

namespace {

// A master that is connected, reaches Tavrix and has nothing waiting.
StationStatus Healthy() {
    // Figures not set here keep their defaults. The Healthy row prints them as zeros, so a default
    // other than 0 for the counts or the wait would break every row that expects zeros.
    StationStatus status;
    status.phase = StationPhase::kRunning;
    status.caption = "Morlec - Linie1";
    status.project = "C:\\Projekte\\Linie1\\Linie1.MCP";
    status.role = "Master";
    status.projectRuns = true;
    status.winccConnected = true;
    status.tavrixReachable = true;
    return status;
}

// One row of the verdict table: a change applied to the healthy status, and what the report must
// then hold.
struct VerdictCase {
    const char* name;
    // A plain function pointer, so a row's lambda can't capture anything; whatever it needs must
    // stand in its body.
    void (*change)(StationStatus&);
    int exitCode;
    // The plugin line, and the JSON object's list of problems.
    const char* line;
    // Written as the JSON array itself, brackets included, because the test searches for it as
    // text.
    const char* problems;
};

// The expected lines are compared byte for byte, down to the line end. A hex escape such as \xE4
// takes in every hex digit that follows, so a text whose next letter is a to f has to be split
// into two literals there.
const VerdictCase kVerdicts[] = {
    {"Healthy", [](StationStatus&) {}, kStatusOk,
     "MORLEC OK - Master, WinCC verbunden, Tavrix erreichbar, 0 Rufe warten | waiting=0 "
     "oldest_wait_s=0 not_forwarded=0 possible_doubles=0\n",
     "[]"},
    {"StandbyIsOk", [](StationStatus& s) { s.role = "Standby"; }, kStatusOk,
     "MORLEC OK - Standby, WinCC verbunden, Tavrix erreichbar, 0 Rufe warten | waiting=0 "
     "oldest_wait_s=0 not_forwarded=0 possible_doubles=0\n",
     "[]"},
    {"NoProjectRunsIsOk",
     [](StationStatus& s) {
         // A missing WinCC connection counts as a problem only while a project runs. The same
         // winccConnected = false with projectRuns left true is critical in
         // ProjectRunsWithoutConnectionIsCritical.
         s.projectRuns = false;
         s.winccConnected = false;
         s.role.clear();
     },
     kStatusOk,
     "MORLEC OK - WinCC ohne laufendes Projekt, Tavrix erreichbar, 0 Rufe warten | waiting=0 "
     "oldest_wait_s=0 not_forwarded=0 possible_doubles=0\n",
     "[]"},
    // Nothing waits for it: the next page shows whether it is back.
    {"TavrixAwayWithNothingWaitingIsOk", [](StationStatus& s) { s.tavrixReachable = false; },
     kStatusOk,
     "MORLEC OK - Master, WinCC verbunden, Tavrix nicht erreichbar, 0 Rufe warten | waiting=0 "
     "oldest_wait_s=0 not_forwarded=0 possible_doubles=0\n",
     "[]"},
    {"PagesWaitingBelowTheLimitAreOk",
     [](StationStatus& s) {
         // Exactly 60000 ms is still within the default limit; the next row, one millisecond
         // older, warns. Both print 60 s, since seconds are rounded down, so the printed figure
         // alone doesn't tell the two apart.
         s.waiting = 3;
         s.oldestWaitMs = 60000;
     },
     kStatusOk,
     "MORLEC OK - Master, WinCC verbunden, Tavrix erreichbar, 3 Rufe warten (der \xE4lteste seit "
     "60 s) | waiting=3 oldest_wait_s=60 not_forwarded=0 possible_doubles=0\n",
     "[]"},
    {"PageOlderThanTheLimitWarns",
     [](StationStatus& s) {
         // A count of one also takes the singular wording, "1 Ruf wartet" instead of "Rufe
         // warten".
         s.waiting = 1;
         s.oldestWaitMs = 60001;
     },
     kStatusWarning,
     "MORLEC WARNING - Master, WinCC verbunden, Tavrix erreichbar, 1 Ruf wartet (der \xE4lteste "
     "seit 60 s) | waiting=1 oldest_wait_s=60 not_forwarded=0 possible_doubles=0\n",
     "[\"oldest_wait\"]"},
    {"UnseenFaultsWarn", [](StationStatus& s) { s.notForwarded = 2; }, kStatusWarning,
     "MORLEC WARNING - Master, WinCC verbunden, Tavrix erreichbar, 0 Rufe warten, 2 Meldungen "
     "nicht weitergeleitet - siehe Rufprotokoll | waiting=0 oldest_wait_s=0 not_forwarded=2 "
     "possible_doubles=0\n",
     "[\"not_forwarded\"]"},
    {"TavrixAwayWhilePagesWaitIsCritical",
     [](StationStatus& s) {
         // The wait of 1500 ms is far below the limit, so it is the waiting itself that turns an
         // unreachable Tavrix from OK into critical. It prints as 1 s, rounded down.
         s.tavrixReachable = false;
         s.waiting = 2;
         s.oldestWaitMs = 1500;
         // Possible doubles appear among the figures but add no entry to the problem list.
         s.possibleDoubles = 1;
     },
     kStatusCritical,
     "MORLEC CRITICAL - Master, WinCC verbunden, Tavrix nicht erreichbar, 2 Rufe warten (der "
     "\xE4lteste seit 1 s) | waiting=2 oldest_wait_s=1 not_forwarded=0 possible_doubles=1\n",
     "[\"tavrix_unreachable\"]"},
    {"ProjectRunsWithoutConnectionIsCritical", [](StationStatus& s) { s.winccConnected = false; },
     kStatusCritical,
     "MORLEC CRITICAL - WinCC nicht verbunden, Tavrix erreichbar, 0 Rufe warten | waiting=0 "
     "oldest_wait_s=0 not_forwarded=0 possible_doubles=0\n",
     "[\"wincc_not_connected\"]"},
    {"StoreThatCannotBeWrittenIsCritical",
     [](StationStatus& s) { s.storeFailure = "disk I/O error"; }, kStatusCritical,
     "MORLEC CRITICAL - Master, WinCC verbunden, Tavrix erreichbar, 0 Rufe warten, Rufspeicher "
     "gest\xF6rt - Rufe nur im Arbeitsspeicher: disk I/O error | waiting=0 oldest_wait_s=0 "
     "not_forwarded=0 possible_doubles=0\n",
     "[\"store_failure\"]"},
    // The worst decides, and every reason is named.
    {"CriticalOutweighsWarning",
     [](StationStatus& s) {
         // Tavrix away with a page waiting is critical, while 120000 ms of waiting and one message
         // not forwarded would each only warn. The exit code is that of the critical one, and the
         // list keeps a fixed order with it first.
         s.tavrixReachable = false;
         s.waiting = 1;
         s.oldestWaitMs = 120000;
         s.notForwarded = 1;
     },
     kStatusCritical,
     "MORLEC CRITICAL - Master, WinCC verbunden, Tavrix nicht erreichbar, 1 Ruf wartet (der "
     "\xE4lteste seit 120 s), 1 Meldung nicht weitergeleitet - siehe Rufprotokoll | waiting=1 "
     "oldest_wait_s=120 not_forwarded=1 possible_doubles=0\n",
     "[\"tavrix_unreachable\",\"oldest_wait\",\"not_forwarded\"]"},
    // No figures of a state that is not current.
    {"StartingIsUnknown", [](StationStatus& s) { s.phase = StationPhase::kStarting; },
     kStatusUnknown, "MORLEC UNKNOWN - Morlec f\xFCr \"Morlec - Linie1\" startet noch\n",
     "[\"starting\"]"},
    {"EndingIsUnknown", [](StationStatus& s) { s.phase = StationPhase::kEnding; }, kStatusUnknown,
     "MORLEC UNKNOWN - Morlec f\xFCr \"Morlec - Linie1\" endet\n", "[\"ending\"]"},
    {"StaleStateIsUnknown",
     [](StationStatus& s) {
         // Taken as current, five pages waiting with Tavrix away would be critical. Being too old
         // comes first: the result is unknown, and "stale" is the only problem named.
         s.ageMs = 30001;
         s.tavrixReachable = false;
         s.waiting = 5;
     },
     kStatusUnknown, "MORLEC UNKNOWN - Zustand von \"Morlec - Linie1\" seit 30 s nicht erneuert\n",
     "[\"stale\"]"},
};

class StatusVerdicts : public testing::TestWithParam<VerdictCase> {};

// Runs once for each row, starting from a new healthy status so that no row sees another's change.
TEST_P(StatusVerdicts, LineExitCodeAndProblems) {
    StationStatus status = Healthy();
    GetParam().change(status);
    // The default limits are part of what the table tests: changing them moves the 60000/60001 and
    // 30001 boundaries of the rows above.
    const StatusReport report = StatusReportOf(status, StatusLimits{});
    EXPECT_EQ(report.exitCode, GetParam().exitCode);
    EXPECT_EQ(report.line, GetParam().line);
    // The key in front and the comma behind make the whole list match: a further problem in the
    // report would stand before the closing bracket and the search would fail.
    const std::string problems = std::string("\"problems\":") + GetParam().problems + ",";
    EXPECT_NE(report.json.find(problems), std::string::npos) << report.json;
}

INSTANTIATE_TEST_SUITE_P(Table, StatusVerdicts, testing::ValuesIn(kVerdicts),
                         [](const testing::TestParamInfo<VerdictCase>& info) {
                             // The row's name becomes the end of the test's name, so names must be
                             // unique and made of letters, digits and underscores, or GoogleTest
                             // rejects them.
                             return std::string(info.param.name);
                         });

TEST(StatusReport, LimitsComeFromTheCaller) {
    StationStatus status = Healthy();
    status.waiting = 1;
    status.oldestWaitMs = 1500;
    // The first limit is the wait and the second the age, both in milliseconds. 1500 is over 1000
    // here, though far below the default limit.
    EXPECT_EQ(StatusReportOf(status, StatusLimits{1000, 30000}).exitCode, kStatusWarning);
    status.ageMs = 5000;
    // An age of 5000 is over 4000. The wait still exceeds its own limit, but unknown replaces the
    // warning.
    EXPECT_EQ(StatusReportOf(status, StatusLimits{1000, 4000}).exitCode, kStatusUnknown);
}

TEST(StatusReport, JsonHoldsTheSameStateWithItsTextsEscaped) {
    StationStatus status = Healthy();
    status.waiting = 4;
    status.oldestWaitMs = 2500;
    status.possibleDoubles = 1;
    status.notForwarded = 3;
    status.ageMs = 1200;
    status.storeFailure = "\"quoted\"\\\n\x01";
    const StatusReport report = StatusReportOf(status, StatusLimits{});
    // Comparing the whole object pins the order of its fields too. Times are rounded down to
    // seconds: 2500 ms gives 2 and 1200 ms gives 1.
    EXPECT_EQ(report.json,
              "{\"status\":\"CRITICAL\",\"exit_code\":2,\"summary\":\"Master, WinCC verbunden, "
              "Tavrix erreichbar, 4 Rufe warten (der \xE4lteste seit 2 s), Rufspeicher gest\xF6rt "
              "- Rufe nur im Arbeitsspeicher: \\\"quoted\\\"\\\\\\n\\u0001, 3 Meldungen nicht "
              "weitergeleitet - siehe Rufprotokoll\",\"problems\":[\"store_failure\","
              "\"not_forwarded\"],\"caption\":\"Morlec - Linie1\",\"project\":"
              "\"C:\\\\Projekte\\\\Linie1\\\\Linie1.MCP\",\"role\":\"Master\",\"project_runs\":"
              "true,\"wincc_connected\":true,\"tavrix_reachable\":true,\"waiting\":4,"
              "\"oldest_wait_s\":2,\"not_forwarded\":3,\"possible_doubles\":1,\"store_failure\":"
              "\"\\\"quoted\\\"\\\\\\n\\u0001\",\"age_s\":1}\n");
}

struct NoAnswerCase {
    const char* name;
    StatusNoAnswer why;
    const char* line;
    const char* json;
};

class StatusWithoutAnswer : public testing::TestWithParam<NoAnswerCase> {};

// With no status to report, the object ends after the caption and carries no figures. The caption
// asked for is quoted in the line and escaped in the JSON.
TEST_P(StatusWithoutAnswer, IsUnknownAndSaysWhy) {
    const StatusReport report = StatusReportWithout("Morlec - ", GetParam().why);
    EXPECT_EQ(report.exitCode, kStatusUnknown);
    EXPECT_EQ(report.line, GetParam().line);
    EXPECT_EQ(report.json, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusWithoutAnswer,
    testing::Values(
        NoAnswerCase{"NotRunning", StatusNoAnswer::kNotRunning,
                     "MORLEC UNKNOWN - kein Morlec f\xFCr \"Morlec - \" l\xE4uft\n",
                     "{\"status\":\"UNKNOWN\",\"exit_code\":3,\"summary\":\"kein Morlec f\xFCr "
                     "\\\"Morlec - \\\" l\xE4uft\",\"problems\":[\"not_running\"],\"caption\":"
                     "\"Morlec - \"}\n"},
        NoAnswerCase{"Silent", StatusNoAnswer::kSilent,
                     "MORLEC UNKNOWN - Morlec f\xFCr \"Morlec - \" antwortet nicht\n",
                     "{\"status\":\"UNKNOWN\",\"exit_code\":3,\"summary\":\"Morlec f\xFCr "
                     "\\\"Morlec - \\\" antwortet nicht\",\"problems\":[\"no_answer\"],"
                     "\"caption\":\"Morlec - \"}\n"},
        NoAnswerCase{"Unreadable", StatusNoAnswer::kUnreadable,
                     "MORLEC UNKNOWN - die Antwort von Morlec f\xFCr \"Morlec - \" ist nicht "
                     "lesbar\n",
                     "{\"status\":\"UNKNOWN\",\"exit_code\":3,\"summary\":\"die Antwort von "
                     "Morlec f\xFCr \\\"Morlec - \\\" ist nicht lesbar\",\"problems\":["
                     "\"unreadable_answer\"],\"caption\":\"Morlec - \"}\n"}),
    [](const testing::TestParamInfo<NoAnswerCase>& info) { return std::string(info.param.name); });

TEST(StationStatusText, ReadsBackWhatItWrites) {
    StationStatus status = Healthy();
    // The largest 32-bit value has to survive; one more, 4294967296, is refused in
    // WhatIsNotARecordReadsAsNone.
    status.ageMs = 4294967295u;
    status.waiting = 5000000;
    status.oldestWaitMs = 61000;
    status.possibleDoubles = 2;
    status.notForwarded = 7;
    status.storeFailure = "Datei gesperrt: /var/lib/morlec.db";
    const std::optional<StationStatus> read = StationStatusDecode(StationStatusEncode(status));
    ASSERT_TRUE(read);
    EXPECT_EQ(StatusReportOf(*read, StatusLimits{}).json,
              StatusReportOf(status, StatusLimits{}).json);
    // Compared directly because the report only has whole seconds, where lost milliseconds would
    // not show.
    EXPECT_EQ(read->ageMs, status.ageMs);
    EXPECT_EQ(read->oldestWaitMs, status.oldestWaitMs);
}

TEST(StationStatusText, LineEndsInATextBecomeBlanksAndLongTextsAreCut) {
    StationStatus status = Healthy();
    // The record holds one field per line, so a line end kept inside a value would start a new
    // line and break the reading.
    status.storeFailure = "one\ntwo\rthree";
    status.project = std::string(3 * kStationStatusMaxText, 'x');
    status.caption = std::string(3 * kStationStatusMaxText, 'y');
    status.role = std::string(3 * kStationStatusMaxText, 'z');
    const std::string text = StationStatusEncode(status);
    // The decoder refuses an oversized text, so even three overlong fields must be cut enough to
    // stay within this bound.
    EXPECT_LE(text.size(), kStationStatusMaxBytes);
    const std::optional<StationStatus> read = StationStatusDecode(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->storeFailure, "one two three");
    EXPECT_EQ(read->project, std::string(kStationStatusMaxText, 'x'));
}

TEST(StationStatusText, FieldsOfALaterVersionAreSkipped) {
    // The unknown key stands between two known ones, which shows that reading goes on behind it.
    // An unknown value of a known key, such as phase=asleep, is refused instead.
    const std::optional<StationStatus> read =
        StationStatusDecode("morlec-status 1\nphase=running\nlater=anything\nwaiting=3\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->phase, StationPhase::kRunning);
    EXPECT_EQ(read->waiting, 3u);
}

TEST(StationStatusText, WhatIsNotARecordReadsAsNone) {
    // Each entry must give no status at all, not a partly filled one. The final line end is
    // required because without it "waiting=3" could be the beginning of a longer number.
    const char* const kBad[] = {
        "",
        "shown",
        "morlec-status 2\nphase=running\n",
        "morlec-status 1",
        // Cut short inside its last field.
        "morlec-status 1\nphase=running\nwaiting=3",
        "morlec-status 1\nphase=asleep\n",
        "morlec-status 1\nwaiting=-1\n",
        "morlec-status 1\nwaiting=3x\n",
        "morlec-status 1\nwaiting=\n",
        "morlec-status 1\nage_ms=4294967296\n",
        "morlec-status 1\nwincc_connected=yes\n",
        "morlec-status 1\nno equals sign\n",
        "morlec-status 1\n=3\n",
    };
    for (const char* bad : kBad) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StationStatusDecode(bad));
    }
    // Too long by the 16 bytes of the header line.
    EXPECT_FALSE(
        StationStatusDecode("morlec-status 1\n" + std::string(kStationStatusMaxBytes, '\n')));
}

TEST(StationStatusBoard, TellsTheAgeOfWhatWasPublishedLast) {
    // Starts 296 ms before a 32-bit tick count wraps. After 1500 ms it stands at 1204, and only an
    // unsigned 32-bit difference from 4294967000 gives 1500 again.
    CFakeClock clock(4294967000u);
    CStationStatusBoard board(clock);
    // Before the first tick the instance is still starting.
    EXPECT_EQ(board.Read().phase, StationPhase::kStarting);
    EXPECT_EQ(board.Read().ageMs, 0u);

    StationStatus status = Healthy();
    status.waiting = 2;
    board.Publish(status);
    clock.Advance(1500);  // across the wrap of the tick count
    StationStatus read = board.Read();
    EXPECT_EQ(read.phase, StationPhase::kRunning);
    EXPECT_EQ(read.waiting, 2u);
    EXPECT_EQ(read.ageMs, 1500u);

    // Publishing again replaces the state and starts its age anew.
    status.waiting = 0;
    board.Publish(status);
    read = board.Read();
    EXPECT_EQ(read.waiting, 0u);
    EXPECT_EQ(read.ageMs, 0u);
}

}  // namespace
