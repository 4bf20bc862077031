// "morlec --status" as a monitoring agent runs it, beside a running morlec between wincc-sim
// and tavrix-sim: OK, WARNING, CRITICAL and UNKNOWN in the situations they stand for, each
// answer within two seconds, also when the instance is stopped.

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;

// A monitoring agent gives a plugin this long.
constexpr auto kAnswerWithin = 2s;

// One run of "morlec --status".
struct StatusRun {
    int code = -1;
    std::string output;
    std::chrono::steady_clock::duration took{};
};

// The warning for a page that waits comes after a second instead of a minute while the
// object lives; the plugin reads it at its start.
class ShortWaitWarning {
public:
    ShortWaitWarning() { setenv("MORLEC_STATUS_WAIT_WARNING_MS", "1000", 1); }
    ~ShortWaitWarning() { unsetenv("MORLEC_STATUS_WAIT_WARNING_MS"); }
    ShortWaitWarning(const ShortWaitWarning&) = delete;
    ShortWaitWarning& operator=(const ShortWaitWarning&) = delete;
};

class MorlecStatusTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
        ASSERT_TRUE(m_morlec.Valid());
        ASSERT_TRUE(m_morlec.WriteConfig(ShiftSettings(kPlantProject)));
        ASSERT_TRUE(m_morlec.WriteCatalogue("Klaeranlage"));
    }

    // Starts morlec and waits until the plugin says it is connected and active. The plant's
    // probe of an active station would leave a fault in the page log, which the plugin
    // reports.
    void StartMorlec() {
        ASSERT_TRUE(m_morlec.Start({"-HIDE", "-DEBUG"}));
        const StatusRun run = StatusUntil(0);
        ASSERT_EQ(run.output, kOkLine) << m_plant.Report() << m_morlec.Errors();
    }

    static constexpr const char* kOkLine =
        "MORLEC OK - Einzelplatz, WinCC verbunden, Tavrix erreichbar, 0 Rufe warten | "
        "waiting=0 oldest_wait_s=0 not_forwarded=0 possible_doubles=0\n";

    StatusRun Status(const std::vector<std::string>& args = {"--status"}) {
        StatusRun run;
        const auto began = std::chrono::steady_clock::now();
        run.code = m_morlec.RunAnother(args);
        run.took = std::chrono::steady_clock::now() - began;
        run.output = m_morlec.AnotherOutput();
        return run;
    }

    // Asks until the plugin gives the exit code (the station publishes its state once a
    // tick); the last answer. Every answer must come within kAnswerWithin.
    StatusRun StatusUntil(int code, const std::vector<std::string>& args = {"--status"}) {
        StatusRun run;
        (void)PollUntil(
            [&] {
                run = Status(args);
                EXPECT_LT(run.took, kAnswerWithin) << run.output;
                return run.code == code;
            },
            kTestDeadline, 100ms);
        return run;
    }

    Plant m_plant;
    MorlecProgram m_morlec{"morlec-e2e-status"};
};

TEST_F(MorlecStatusTest, OkWarningAndCriticalFollowWhatTheStationGoesThrough) {
    StartMorlec();
    StatusRun run = Status({"--status", "--json"});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_THAT(run.output, StartsWith("{\"status\":\"OK\",\"exit_code\":0,")) << run.output;
    EXPECT_THAT(run.output, HasSubstr("\"wincc_connected\":true,\"tavrix_reachable\":true,"
                                      "\"waiting\":0,"))
        << run.output;

    // Tavrix answers slowly: a page waits, and once it has waited longer than the limit the
    // plugin warns while the server is still reached.
    {
        ShortWaitWarning warning;
        ASSERT_TRUE(m_plant.Tavrix({"slow", "4000"}));
        ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
        run = StatusUntil(1);
        ASSERT_EQ(run.code, 1) << run.output << m_plant.Report();
        EXPECT_THAT(run.output, StartsWith("MORLEC WARNING - ")) << run.output;
        EXPECT_THAT(run.output, HasSubstr("Tavrix erreichbar, 1 Ruf wartet")) << run.output;
        EXPECT_THAT(run.output, HasSubstr("| waiting=1 oldest_wait_s=")) << run.output;
        ASSERT_TRUE(m_plant.Tavrix({"slow", "0"}));
        ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();
        run = StatusUntil(0);
        EXPECT_EQ(run.output, kOkLine);
    }

    // Tavrix is gone while a page waits: critical, until the server is back and has it.
    m_plant.TavrixProcess().Kill();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    run = StatusUntil(2);
    ASSERT_EQ(run.code, 2) << run.output << m_morlec.Errors();
    EXPECT_THAT(run.output, StartsWith("MORLEC CRITICAL - ")) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Tavrix nicht erreichbar, 1 Ruf wartet")) << run.output;
    run = Status({"--status", "--json"});
    EXPECT_EQ(run.code, 2) << run.output;
    EXPECT_THAT(run.output, HasSubstr("\"problems\":[\"tavrix_unreachable\"]")) << run.output;

    ASSERT_TRUE(m_plant.StartTavrix()) << m_plant.Report();
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"))) << m_plant.Report();
    run = StatusUntil(0);
    EXPECT_EQ(run.output, kOkLine) << m_morlec.Errors();

    // WinCC refuses an acknowledgement that a recipient gave: a fault of the page log that
    // the operator has not seen yet, a warning until the diagnostics window is opened.
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report();
    run = StatusUntil(1);
    EXPECT_EQ(run.output,
              "MORLEC WARNING - Einzelplatz, WinCC verbunden, Tavrix erreichbar, 0 Rufe warten, "
              "1 Meldung nicht weitergeleitet - siehe Rufprotokoll | waiting=0 oldest_wait_s=0 "
              "not_forwarded=1 possible_doubles=0\n");
}

TEST_F(MorlecStatusTest, NoInstanceIsUnknown) {
    StatusRun run = Status();
    EXPECT_EQ(run.code, 3) << run.output;
    EXPECT_LT(run.took, kAnswerWithin);
    EXPECT_EQ(run.output,
              "MORLEC UNKNOWN - kein Morlec f\xC3\xBCr \"Morlec - Klaeranlage\" "
              "l\xC3\xA4uft\n");
    run = Status({"--status", "--json"});
    EXPECT_EQ(run.code, 3) << run.output;
    EXPECT_THAT(run.output, HasSubstr("\"problems\":[\"not_running\"]")) << run.output;
}

TEST_F(MorlecStatusTest, StoppedInstanceIsUnknownWithinTwoSeconds) {
    StartMorlec();
    const pid_t pid = m_morlec.Process().Pid();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const StatusRun line = Status();
    const StatusRun json = Status({"--status", "--json"});
    ::kill(pid, SIGCONT);

    EXPECT_EQ(line.code, 3) << line.output;
    EXPECT_LT(line.took, kAnswerWithin);
    EXPECT_EQ(line.output,
              "MORLEC UNKNOWN - Morlec f\xC3\xBCr \"Morlec - Klaeranlage\" antwortet "
              "nicht\n");
    EXPECT_EQ(json.code, 3) << json.output;
    EXPECT_LT(json.took, kAnswerWithin);
    EXPECT_THAT(json.output, HasSubstr("\"problems\":[\"no_answer\"]")) << json.output;

    // Resumed, it answers again.
    EXPECT_EQ(StatusUntil(0).code, 0);
}

}  // namespace
