// Morlec's peers failing while alarms flow: tavrix-sim killed in the middle of a storm,
// wincc-sim killed, the trace viewer killed while diagnostics are on. Morlec keeps running,
// keeps every command it could not deliver in its outbox and delivers it, and forwards
// again as soon as the peer is back.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/utils/tracelink.h"
#include "platform/trace/viewerlink.h"
#include "tests/e2e/station/pairstations.h"
#include "platform/trace/viewersocket.h"

namespace {

// The trace link over the runtime folder's endpoints, as the program makes it; this test's own.
CUtilsTraceLink& TraceLink() {
    static CViewerSocketLink viewers;
    static CUtilsTraceLink link(viewers);
    return link;
}

using namespace std::chrono_literals;

constexpr uint32_t kFirst = 1001;
constexpr uint32_t kLast = 1005;
// A batch of state changes of one message: as many comes as goes, so that the message ends
// the batch as it began it, not raised.
constexpr uint32_t kBatch = 10;
// The supervision ticks once a second; a reconnection within two ticks, with room for a
// sanitized program on a loaded machine.
constexpr auto kTwoTicksAndLoad = 6s;

// What the station was asked to forward: the comes and goes of every message.
struct Expected {
    std::map<uint32_t, size_t> comes;
    size_t Comes() const {
        size_t all = 0;
        for (const auto& [number, count] : comes) all += count;
        return all;
    }
};

std::string Cliid(uint32_t number) {
    return ":" + std::to_string(number);
}

class PeersDrillTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_station.WriteFiles(ShiftSettings(kPlantProject), ""));
        ASSERT_TRUE(m_station.StartPlant()) << m_station.Report();
        ASSERT_TRUE(m_station.StartMorlec({"-DEBUG"}));
        ASSERT_TRUE(m_station.WaitActive()) << m_station.Report();
    }

    // A batch on every message of the catalogue, as the plant would raise them.
    void Flow(uint32_t batch = kBatch) {
        for (uint32_t number = kFirst; number <= kLast; ++number) {
            ASSERT_TRUE(m_station.Storm(number, batch)) << m_station.Report();
            m_expected.comes[number] += batch / 2;
        }
    }

    std::string Journal() { return m_station.GetPlant().TavrixJournal(); }
    std::string Diagnostics() { return m_station.GetPlant().VeskOutput(); }

    // Waits until every come and every go reached the server, those that waited while it
    // was away too, then checks that none reached it twice but one the diagnostics named as
    // possibly sent twice (the connection broke after the server took it).
    void ExpectEveryCommandDelivered(bool diagnosticsRun) {
        const size_t comes = m_expected.Comes();
        const bool settled = PollUntil(
            [&] {
                const std::string journal = Journal();
                return CountOf(journal, "send2(") >= comes && CountOf(journal, "GoneCid(") >= comes;
            },
            30s);
        const std::string journal = Journal();
        EXPECT_TRUE(settled) << "send2 " << CountOf(journal, "send2(") << ", GoneCid "
                             << CountOf(journal, "GoneCid(") << " of " << comes << " each\n"
                             << m_station.Report();
        // The line naming a command sent again follows its delivery a little later.
        size_t announced = 0;
        const auto within = [&] {
            announced = diagnosticsRun ? CountOf(Diagnostics(), "Tavrix may have it twice") : 0;
            for (const auto& [number, count] : m_expected.comes) {
                if (CountOf(journal, CallEnd(Cliid(number))) > count + announced ||
                    CountOf(journal, GoneLine(Cliid(number))) > count + announced)
                    return false;
            }
            return true;
        };
        PollUntil(within, 5s);
        for (const auto& [number, count] : m_expected.comes) {
            EXPECT_LE(CountOf(journal, CallEnd(Cliid(number))), count + announced) << number;
            EXPECT_LE(CountOf(journal, GoneLine(Cliid(number))), count + announced) << number;
        }
        EXPECT_EQ(CountOf(journal, "REJECT"), 0u) << journal;
    }

    // A batch after the peer came back: every one of its commands arrives.
    void ExpectForwardingAgain() {
        const std::string before = Journal();
        const size_t sends = CountOf(before, "send2(");
        const size_t gones = CountOf(before, "GoneCid(");
        Flow();
        if (HasFatalFailure()) return;
        const size_t batchComes = (kLast - kFirst + 1) * kBatch / 2;
        EXPECT_TRUE(PollUntil([&] {
            const std::string journal = Journal();
            return CountOf(journal, "send2(") >= sends + batchComes &&
                   CountOf(journal, "GoneCid(") >= gones + batchComes;
        })) << m_station.Report();
    }

    PairStation m_station{"peers"};
    Expected m_expected;
};

TEST_F(PeersDrillTest, TavrixKilledMidStormAndStartedAgain) {
    Flow();
    if (HasFatalFailure()) return;
    // A long storm, and the server killed while the station is still working through it.
    ASSERT_TRUE(m_station.Storm(1003, 400));
    m_expected.comes[1003] += 200;
    ASSERT_TRUE(PollUntil([&] { return CountOf(Journal(), CallEnd(":1003")) >= 10; }))
        << m_station.Report();
    m_station.GetPlant().TavrixProcess().Kill();
    Flow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_station.GetPlant().WaitVesk("Morlec: Outbox: Tavrix not reached"))
        << m_station.Report();
    EXPECT_TRUE(StillRuns(m_station.Morlec().Process())) << m_station.Report();

    m_station.Use();
    ASSERT_TRUE(m_station.GetPlant().StartTavrix()) << m_station.Report();
    ExpectForwardingAgain();
    ExpectEveryCommandDelivered(true);

    // The kept object and the sink are made again at a supervision tick: a recipient's
    // acknowledgement reaches WinCC again, and the recipient list could be read.
    EXPECT_TRUE(m_station.WaitActive(20s)) << m_station.Report();
    ASSERT_TRUE(m_station.WinCC({"raise", "1004"}));
    ASSERT_TRUE(m_station.GetPlant().WaitTavrix(CallEnd(":1004") + "\n"));
    ASSERT_TRUE(PollUntil([&] { return m_station.Tavrix({"ack", ":1004", "Schulz"}); }));
    EXPECT_TRUE(m_station.GetPlant().WaitWinCC("ack 1004 ")) << m_station.Report();
    EXPECT_GE(CountOf(Journal(), "ACCEPT [GetValue(Setup.Targets)]"), 2u) << Journal();
    EXPECT_TRUE(StillRuns(m_station.Morlec().Process())) << m_station.Report();
}

// How long the station is left without its WinCC: started again at once, before a tick
// could see that no project runs, or after the station noticed.
class PeersDrillWinCCTest : public PeersDrillTest, public testing::WithParamInterface<bool> {};

TEST_P(PeersDrillWinCCTest, WinCCKilledAndStartedAgain) {
    const bool waitUntilNoticed = GetParam();
    Flow();
    if (HasFatalFailure()) return;
    ExpectEveryCommandDelivered(true);
    const size_t services = CountOf(Diagnostics(), " OK(");

    m_station.GetPlant().WinCCProcess().Kill();
    if (waitUntilNoticed) {
        EXPECT_TRUE(m_station.GetPlant().WaitVesk("Verbindung zu WinCC geschlossen.", 20s))
            << m_station.Report();
    }
    EXPECT_TRUE(StillRuns(m_station.Morlec().Process())) << m_station.Report();

    m_station.Use();
    ASSERT_TRUE(m_station.GetPlant().StartWinCC()) << m_station.Report();
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_station.GetPlant().WaitConnected(services + 1, 20s)) << m_station.Report();
    ASSERT_TRUE(m_station.WaitActive(20s)) << m_station.Report();
    const auto took = std::chrono::steady_clock::now() - back;
    EXPECT_LT(took, kTwoTicksAndLoad)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

    // The new station's messages start unraised, like the old one's after each batch.
    ExpectForwardingAgain();
    ExpectEveryCommandDelivered(true);
    EXPECT_TRUE(StillRuns(m_station.Morlec().Process())) << m_station.Report();
}

INSTANTIATE_TEST_SUITE_P(Restart, PeersDrillWinCCTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterTheStationNoticed" : "AtOnce";
                         });

TEST_F(PeersDrillTest, VeskKilledWhileDiagnosticsAreOn) {
    Flow();
    if (HasFatalFailure()) return;
    m_station.GetPlant().VeskProcess().Kill();
    // Alarms go on flowing while nothing serves the viewer's endpoint, and after the
    // diagnostics window took it over.
    Flow();
    if (HasFatalFailure()) return;
    m_station.Use();
    EXPECT_TRUE(PollUntil(
        [] {
            const ViewerHandle viewer = ViewerFind(TraceLink().Viewers(), "Vesk");
            return !viewer.empty() &&
                   ViewerSendMessage(TraceLink().Viewers(), viewer, 0x464, 2, 0) == 1;
        },
        20s))
        << "the diagnostics window did not take the viewer's endpoint over";
    Flow();
    if (HasFatalFailure()) return;

    // No diagnostics line told of a failure, and no command was lost.
    ExpectEveryCommandDelivered(false);
    const std::string journal = Journal();
    EXPECT_EQ(CountOf(journal, "send2("), m_expected.Comes()) << m_station.Report();
    EXPECT_EQ(CountOf(journal, "GoneCid("), m_expected.Comes()) << m_station.Report();
    EXPECT_TRUE(StillRuns(m_station.Morlec().Process())) << m_station.Report();
}

}  // namespace
