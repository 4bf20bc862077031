// The end of the program under load: SIGTERM while a storm of alarms is on its way to a slow
// paging server, and SIGTERM to every process of the station at once. Notifications still
// queued or being forwarded when the window goes must never reach a part that is already
// gone: every round ends with the program's own orderly exit, and the sanitizers see no
// fault. A signal is no logoff: with "Mit Morlec auch Tavrix beenden" off, as here, the
// paging server is never told to end.

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/e2e/station/pairstations.h"
#include "tests/support/pollutil.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRounds = 20;
// Every command waits this long at the server, so a storm of 300 changes keeps the
// forwarding busy for several seconds.
constexpr const char* kSlowMs = "20";
constexpr uint32_t kStormMessage = 1001;
constexpr uint32_t kStormChanges = 300;

// A program that ended through its own end path: exit code 0 and no sanitizer report.
::testing::AssertionResult EndedInOrder(int code, MorlecProgram& morlec) {
    const std::string errors = morlec.Errors();
    if (code == 0 && errors.find("Sanitizer") == std::string::npos &&
        errors.find("runtime error") == std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "exit code " << code << ", standard error:\n" << errors;
}

// A station ready for a round: its plant and morlec running, the station active, the
// paging server slowed and a storm on its way.
bool StartStormyStation(PairStation& station) {
    return station.WriteFiles(ShiftSettings(kPlantProject), "") && station.StartPlant() &&
           station.StartMorlec() && station.WaitActive() && station.Tavrix({"slow", kSlowMs}) &&
           station.Storm(kStormMessage, kStormChanges);
}

// Waits until the server has taken `sends` of the storm's pages, so that the signal comes
// while the rest of the storm is still queued or on its way.
bool WaitForSends(PairStation& station, size_t sends) {
    return PollUntil([&] { return CountOf(station.GetPlant().TavrixJournal(), "send2(") >= sends; },
                     60s);
}

// kRounds rounds on stations of their own: each starts a stormy station, waits for a few of
// the storm's pages, terminates as `terminate` does and checks the program's end; with
// `tavrixStays`, also that the paging server was not told to end and still runs.
void RunRounds(const char* name, uint32_t seed, const std::function<int(PairStation&)>& terminate,
               bool tavrixStays) {
    std::mt19937 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PairStation station(name);
        ASSERT_TRUE(StartStormyStation(station)) << station.Report();
        // Somewhere within the first part of the storm, while commands are queued and one
        // is waiting at the slow server.
        ASSERT_TRUE(WaitForSends(station, 1 + random() % 20)) << station.Report();
        const int code = terminate(station);
        ASSERT_TRUE(EndedInOrder(code, station.Morlec())) << station.Report();
        if (tavrixStays) {
            Plant& plant = station.GetPlant();
            EXPECT_EQ(CountOf(plant.TavrixJournal(), "ACCEPT [exit()]"), 0u) << station.Report();
            EXPECT_TRUE(StillRuns(plant.TavrixProcess())) << station.Report();
        }
    }
}

TEST(SigtermDrill, TheProgramEndsInOrderWhenTerminatedDuringAStorm) {
    RunRounds(
        "sigterm", 20261216,
        [](PairStation& station) { return station.Morlec().Process().Stop(SIGTERM, 60s); }, true);
}

TEST(SigtermDrill, EveryProcessTerminatedAtOnceLeavesTheProgramInOrder) {
    RunRounds(
        "sigterm-all", 16122026,
        [](PairStation& station) {
            Plant& plant = station.GetPlant();
            const std::vector<ChildProcess*> all = {&station.Morlec().Process(),
                                                    &plant.WinCCProcess(), &plant.TavrixProcess(),
                                                    &plant.VeskProcess()};
            for (ChildProcess* process : all) ::kill(process->Pid(), SIGTERM);
            return station.Morlec().Process().Wait(60s);
        },
        false);
}

}  // namespace
