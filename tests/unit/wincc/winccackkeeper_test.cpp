#include "wincc/winccackkeeper.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fakeclock.h"

namespace {

using Log = std::vector<std::string>;

// A link whose answer per message the test sets; it records every number asked.
class ScriptedTarget : public IWinCCAckLink {
public:
    WinCCAckResult TryAcknowledge(int32_t number, std::string* reason) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.push_back(number);
        const auto it = m_answers.find(number);
        const WinCCAckResult result = it == m_answers.end() ? m_default : it->second;
        if (reason && result == WinCCAckResult::kRefused) *reason = "00001006 unknown message";
        return result;
    }
    void Answer(WinCCAckResult result) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_default = result;
        m_answers.clear();
    }
    void Answer(int32_t number, WinCCAckResult result) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[number] = result;
    }
    std::vector<int32_t> TakeAsked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_asked, {});
    }

private:
    std::mutex m_mutex;
    WinCCAckResult m_default = WinCCAckResult::kAcknowledged;
    std::map<int32_t, WinCCAckResult> m_answers;
    std::vector<int32_t> m_asked;
};

class RecordingDiagnostics : public IDiagnostics {
public:
    bool IsDiagnosticsOn() override { return true; }
    void WriteDiagnostics(const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    }
    Log Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_mutex;
    Log m_lines;
};

class AckKeeper : public testing::Test {
protected:
    void SetUp() override { SetClock(1000); }
    void SetClock(uint32_t now) {
        m_now = now;
        m_clock.Set(now);
    }
    // The link is down for these acknowledgements, then comes back.
    void KeepWhileDown(const std::vector<int32_t>& numbers) {
        m_target.Answer(WinCCAckResult::kLinkDown);
        for (int32_t number : numbers) EXPECT_FALSE(m_keeper.AcknowledgeInWinCC(number));
        m_target.Answer(WinCCAckResult::kAcknowledged);
        m_target.TakeAsked();
        m_diagnostics.Take();
    }

    ScriptedTarget m_target;
    RecordingDiagnostics m_diagnostics;
    CFakeClock m_clock;
    CWinCCAckKeeper m_keeper{m_target, m_diagnostics, m_clock};
    uint32_t m_now = 0;
};

TEST_F(AckKeeper, TakenAtOnceIsNotKept) {
    EXPECT_TRUE(m_keeper.AcknowledgeInWinCC(7));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_TRUE(m_diagnostics.Take().empty());
}

TEST_F(AckKeeper, LinkDownIsKeptAndAskedAgainOnlyOnceConnected) {
    m_target.Answer(WinCCAckResult::kLinkDown);
    EXPECT_FALSE(m_keeper.AcknowledgeInWinCC(7));
    EXPECT_EQ(m_keeper.KeptCount(), 1u);
    EXPECT_EQ(m_diagnostics.Take(),
              Log{"Morlec: Quittierung von Meldung #7 vorgemerkt, keine Verbindung zu WinCC\n"});

    // Ticks while the supervision has not connected ask nothing.
    m_target.TakeAsked();
    m_keeper.Supervise(false, true);
    EXPECT_TRUE(m_target.TakeAsked().empty());

    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked(), std::vector<int32_t>{7});
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(),
              Log{"Morlec: Vorgemerkte Quittierung von Meldung #7 an WinCC \xFC"
                  "bergeben\n"});
    m_keeper.Supervise(true, true);
    EXPECT_TRUE(m_target.TakeAsked().empty());
}

struct FinalCase {
    const char* name;
    WinCCAckResult first;  // the answer to the first request
};

class FinalAnswer : public AckKeeper, public testing::WithParamInterface<FinalCase> {};

// Whatever WinCC answers itself is final, and so is a message the catalogue lacks.
TEST_P(FinalAnswer, IsNeverAskedAgain) {
    m_target.Answer(GetParam().first);
    EXPECT_FALSE(m_keeper.AcknowledgeInWinCC(7));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    m_target.TakeAsked();
    m_keeper.Supervise(true, true);
    EXPECT_TRUE(m_target.TakeAsked().empty());
}

INSTANTIATE_TEST_SUITE_P(Keeper, FinalAnswer,
                         testing::Values(FinalCase{"Refused", WinCCAckResult::kRefused},
                                         FinalCase{"NotInCatalogue",
                                                   WinCCAckResult::kNotInCatalogue}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AckKeeper, RefusalOfAKeptOneIsFinalAndNamed) {
    KeepWhileDown({7});
    m_target.Answer(7, WinCCAckResult::kRefused);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Vorgemerkte Quittierung von Meldung #7 von WinCC "
                                        "abgelehnt: 00001006 unknown message\n"});
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked(), std::vector<int32_t>{7});
}

TEST_F(AckKeeper, OldestFirstAndALinkFoundDownAgainKeepsTheRestInOrder) {
    KeepWhileDown({1, 2, 3, 4});
    m_target.Answer(2, WinCCAckResult::kLinkDown);
    m_keeper.Supervise(true, true);
    // 1 went, 2 found the link down again; 3 and 4 were not asked.
    EXPECT_EQ(m_target.TakeAsked(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m_keeper.KeptCount(), 3u);

    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
}

TEST_F(AckKeeper, SameMessageIsKeptOnceAndATakenOneEndsItsKeptOne) {
    KeepWhileDown({7, 7});
    EXPECT_EQ(m_keeper.KeptCount(), 1u);
    // The recipient signs again once the link is up: taken at once, nothing left to retry.
    EXPECT_TRUE(m_keeper.AcknowledgeInWinCC(7));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
}

struct UnknownStateCase {
    const char* name;
    bool active;
    std::vector<int32_t> asked;
    const char* line;
};

class UnknownState : public AckKeeper, public testing::WithParamInterface<UnknownStateCase> {};

// One kept while the station's state was not known waits for the connection and goes only
// if the station then is active; one kept while the link was down goes either way, as it
// was decided while active.
TEST_P(UnknownState, WaitsForTheStateAndGoesOnlyWhenActive) {
    KeepWhileDown({1});
    m_keeper.AcknowledgeOnceActive(2);
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Quittierung von Meldung #2 vorgemerkt, Zustand "
                                        "der Station noch nicht gelesen\n"});
    EXPECT_TRUE(m_target.TakeAsked().empty());
    m_keeper.Supervise(false, false);
    EXPECT_TRUE(m_target.TakeAsked().empty());

    m_keeper.Supervise(true, GetParam().active);
    EXPECT_EQ(m_target.TakeAsked(), GetParam().asked);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    const Log lines = m_diagnostics.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Keeper, UnknownState,
    testing::Values(UnknownStateCase{"Active",
                                     true,
                                     {1, 2},
                                     "Morlec: Vorgemerkte Quittierung von Meldung #2 an WinCC \xFC"
                                     "bergeben\n"},
                    UnknownStateCase{
                        "NotActive",
                        false,
                        {1},
                        "Morlec: Vorgemerkte Quittierung von Meldung #2 verworfen: Station "
                        "nicht aktiv\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExpiryCase {
    const char* name;
    uint32_t keptAt;
    uint32_t elapsed;
    bool asked;
};

class Expiry : public AckKeeper, public testing::WithParamInterface<ExpiryCase> {};

TEST_P(Expiry, KeepsTenMinutesFromTheFirstFailure) {
    SetClock(GetParam().keptAt);
    KeepWhileDown({7});
    SetClock(GetParam().keptAt + GetParam().elapsed);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked().size(), GetParam().asked ? 1u : 0u);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    const Log lines = m_diagnostics.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("nach 10 Minuten") != std::string::npos, !GetParam().asked) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Keeper, Expiry,
    testing::Values(ExpiryCase{"JustInTime", 1000, CWinCCAckKeeper::kKeepFor, true},
                    ExpiryCase{"OneMillisecondLate", 1000, CWinCCAckKeeper::kKeepFor + 1, false},
                    ExpiryCase{"AcrossTheWrapInTime", 0xFFFFFF00u, 60000, true},
                    ExpiryCase{"AcrossTheWrapLate", 0xFFFFFF00u, CWinCCAckKeeper::kKeepFor + 1,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AckKeeper, ExpiredOnesGoAlsoWhileDisconnected) {
    KeepWhileDown({7});
    SetClock(m_now + CWinCCAckKeeper::kKeepFor + 1);
    m_keeper.Supervise(false, true);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Quittierung von Meldung #7 nach 10 Minuten ohne "
                                        "Verbindung zu WinCC verworfen\n"});
}

TEST_F(AckKeeper, HowLongOneIsKeptIsHandedIn) {
    CWinCCAckKeeper keeper(m_target, m_diagnostics, m_clock, 2000);
    m_target.Answer(WinCCAckResult::kLinkDown);
    EXPECT_FALSE(keeper.AcknowledgeInWinCC(7));
    SetClock(m_now + 2000);
    keeper.Supervise(false, true);
    EXPECT_EQ(keeper.KeptCount(), 1u);
    m_diagnostics.Take();
    SetClock(m_now + 1);
    keeper.Supervise(false, true);
    EXPECT_EQ(keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Quittierung von Meldung #7 nach 2000 ms ohne "
                                        "Verbindung zu WinCC verworfen\n"});
}

// Once Stop has begun the keeper takes nothing: WinCC is not asked, nothing is kept, and the
// tick leaves what was kept before as it is.
TEST_F(AckKeeper, AfterStopNoCallReachesTheLink) {
    KeepWhileDown({7});
    m_keeper.Stop();
    m_keeper.Join();
    EXPECT_FALSE(m_keeper.AcknowledgeInWinCC(8));
    m_keeper.AcknowledgeOnceActive(9);
    m_keeper.Supervise(true, true);
    EXPECT_TRUE(m_target.TakeAsked().empty());
    EXPECT_EQ(m_keeper.KeptCount(), 1u);
    EXPECT_TRUE(m_diagnostics.Take().empty());
}

TEST_F(AckKeeper, OneBeyondTheCapIsDroppedWithALine) {
    m_target.Answer(WinCCAckResult::kLinkDown);
    for (size_t i = 0; i < CWinCCAckKeeper::kMaxKept; ++i) {
        m_keeper.AcknowledgeInWinCC(static_cast<int32_t>(i));
    }
    m_diagnostics.Take();
    m_keeper.AcknowledgeInWinCC(-1);
    EXPECT_EQ(m_keeper.KeptCount(), CWinCCAckKeeper::kMaxKept);
    EXPECT_EQ(m_diagnostics.Take(),
              Log{"Morlec: Quittierung von Meldung #-1 verworfen: zu viele Quittierungen warten "
                  "auf die Verbindung zu WinCC\n"});
}

// Event threads keep acknowledgements while the window thread retries: none is lost and
// each kept one is handed over once the link stays up.
TEST_F(AckKeeper, EventThreadsAndTheTickShareTheList) {
    m_target.Answer(WinCCAckResult::kLinkDown);
    std::vector<std::thread> events;
    for (int t = 0; t < 4; ++t) {
        events.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) m_keeper.AcknowledgeInWinCC(t * 1000 + i);
        });
    }
    for (int i = 0; i < 50; ++i) m_keeper.Supervise(true, true);
    for (std::thread& thread : events) thread.join();
    EXPECT_EQ(m_keeper.KeptCount(), 800u);

    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_target.TakeAsked();
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked().size(), 800u);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
}

}  // namespace
