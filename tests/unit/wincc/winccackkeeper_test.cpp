/*
 * Checks how acknowledgements go to WinCC, are kept while that is not possible, and end later. The
 * keeper under test asks a scripted link, writes kept ones to an in-memory station store, and
 * reports outcomes as page log rows and diagnostic lines; fakes record all of these. Tests set the
 * link's answer, move the fake clock and call Supervise, the tick, with two flags: connected and
 * active. A restart is a second keeper over the same store. The fakes collect until they are
 * emptied, so tests empty them before the step they judge.
 */
#include "wincc/winccackkeeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/odk/odkbackend.h"
#include "store/stationstore.h"
#include "tests/support/fakeclock.h"

namespace {

using Log = std::vector<std::string>;

// The wall time in milliseconds that the fake clock starts at. No test sets it, yet kept records
// and rows are compared with it.
constexpr int64_t kMorning = 1767600000000;  // 2026-01-05 08:00 UTC
const char* const kProject = "C:\\Projekte\\Linie1\\Linie1.MCP";

// A link whose answer per message the test sets; it records every number asked.
class ScriptedTarget : public IWinCCAckLink {
public:
    // Runs the one-time action first and without the lock, because the action may come back into
    // this method through the keeper. The number is noted after the action, so a request made
    // inside it is listed before the one it interrupted.
    WinCCAckResult TryAcknowledge(int32_t number, std::string* reason) override {
        std::function<void(int32_t)> whileAsked;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Taken out before it runs, so a nested request does not start it a second time.
            whileAsked = std::exchange(m_whileAsked, {});
        }
        if (whileAsked) whileAsked(number);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.push_back(number);
        // An answer set for this number goes before the default.
        const auto it = m_answers.find(number);
        const WinCCAckResult result = it == m_answers.end() ? m_default : it->second;
        // The leading hex digits are an error code. The keeper's rows show it apart from the text:
        // code 0x1006, detail "unknown message".
        if (reason && result == WinCCAckResult::kRefused) *reason = "00001006 unknown message";
        if (reason && result == WinCCAckResult::kLinkDown) *reason = m_downReason;
        return result;
    }
    // Also clears the answers set per number, so call this one first and the one for a single
    // number after it.
    void Answer(WinCCAckResult result) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_default = result;
        m_answers.clear();
    }
    // Holds for one message until the next general Answer.
    void Answer(int32_t number, WinCCAckResult result) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[number] = result;
    }
    // What the link says when it is down: nothing (no message service), or WinCC's error.
    void DownReason(const std::string& reason) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_downReason = reason;
    }
    // Hands out the numbers and empties the list, so two calls in a row split the requests into
    // before and after.
    std::vector<int32_t> TakeAsked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_asked, {});
    }
    // Runs once, at the next request, before it is answered: what another thread does while
    // WinCC is asked.
    void WhileAsked(std::function<void(int32_t)> action) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_whileAsked = std::move(action);
    }

private:
    std::mutex m_mutex;
    std::function<void(int32_t)> m_whileAsked;
    WinCCAckResult m_default = WinCCAckResult::kAcknowledged;
    std::map<int32_t, WinCCAckResult> m_answers;
    std::string m_downReason;
    std::vector<int32_t> m_asked;
};

// Reports diagnostics as switched on, so lines that depend on the switch are written too.
class RecordingDiagnostics : public IDiagnostics {
public:
    bool IsDiagnosticsOn() override { return true; }
    void WriteDiagnostics(const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    }
    // Empties the list as well; a test that skips a Take finds older lines in front of the one it
    // expects.
    Log Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_mutex;
    Log m_lines;
};

// The page log rows the keeper hands over, from any thread.
class RecordedRows : public IPageRecorder {
public:
    void Record(PageLogEntry entry) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rows.push_back(std::move(entry));
    }
    std::vector<PageLogEntry> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_rows, {});
    }

private:
    std::mutex m_mutex;
    std::vector<PageLogEntry> m_rows;
};

// The station's store as the keeper sees it, watched: it names every end it is told, and
// fails every operation once the test says so, as a full disk makes the real one fail.
class WatchedAckStore : public IAckStore {
public:
    // Holds a reference, so the inner store must outlive this object.
    explicit WatchedAckStore(IAckStore& inner) : m_inner(inner) {}
    StoreResult Keep(KeptAck& ack) override {
        if (m_failing) return StoreResult::Failed("disk I/O error");
        return m_inner.Keep(ack);
    }
    StoreResult ReadKept(std::vector<KeptAck>& acks) override {
        if (m_failing) return StoreResult::Failed("disk I/O error");
        return m_inner.ReadKept(acks);
    }
    // Both ends go through End, so failing and noting work alike for them.
    StoreResult MarkTaken(int64_t id, int64_t at) override { return End("taken", id, at); }
    StoreResult MarkDropped(int64_t id, int64_t at) override { return End("dropped", id, at); }

    // There is no way back: once set, all four operations fail for the rest of the test.
    void Fail() { m_failing = true; }
    Log TakeEnds() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_ends, {});
    }

private:
    // Notes the end and then passes it on. A failing store notes nothing, so TakeEnds lists just
    // the ends that got through to the inner store.
    StoreResult End(const char* what, int64_t id, int64_t at) {
        if (m_failing) return StoreResult::Failed("disk I/O error");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ends.push_back(std::string(what) + " " + std::to_string(id));
        }
        // The first letter tells "taken" from "dropped"; another word would count as dropped.
        return what[0] == 't' ? m_inner.MarkTaken(id, at) : m_inner.MarkDropped(id, at);
    }

    IAckStore& m_inner;
    // Atomic because the operations read it without taking the mutex.
    std::atomic<bool> m_failing{false};
    std::mutex m_mutex;
    Log m_ends;
};

// Uses EXPECT since ASSERT needs a function that returns void; a store that did not open is still
// returned.
std::unique_ptr<CStationStore> MemoryStore() {
    std::unique_ptr<CStationStore> store;
    EXPECT_TRUE(CStationStore::OpenMemory(store).usable);
    return store;
}

// Tests pass the database itself, past the watched store, to see what is really stored. Ended ones
// no longer appear in the result.
std::vector<KeptAck> ReadKept(IAckStore& store) {
    std::vector<KeptAck> acks;
    EXPECT_TRUE(store.ReadKept(acks).ok);
    return acks;
}

// Builds a signed request whose call id follows from the number: 7 gives "Plant_SRV1:7", the id
// that the rows are compared with.
WinCCAckRequest Signed(int32_t number, const std::string& recipient = "Meier") {
    WinCCAckRequest request;
    request.number = number;
    request.callId = "Plant_SRV1:" + std::to_string(number);
    request.recipient = recipient;
    return request;
}

// The members are built before SetUp runs, so the keeper already exists when the tick count is set
// to 1000.
class AckKeeper : public testing::Test {
protected:
    void SetUp() override { SetClock(1000); }
    // Keeps the count in m_now as well, so a test can move on from it by an offset. The type is
    // unsigned and wraps like a tick count.
    void SetClock(uint32_t now) {
        m_now = now;
        m_clock.Set(now);
    }
    // The link is down for these acknowledgements, then comes back.
    void KeepWhileDown(const std::vector<int32_t>& numbers) {
        // Afterwards the link acknowledges again and the requests, lines and rows are emptied. Set
        // other answers after this call, as it overwrites them.
        m_target.Answer(WinCCAckResult::kLinkDown);
        for (int32_t number : numbers) EXPECT_FALSE(m_keeper.AcknowledgeInWinCC(number));
        m_target.Answer(WinCCAckResult::kAcknowledged);
        m_target.TakeAsked();
        m_diagnostics.Take();
        m_rows.Take();
    }
    // The keeper of the next start, over the same store.
    std::unique_ptr<CWinCCAckKeeper> Restart() {
        // The constructor reads the store: tests find the line about the last run without a
        // further call. The old keeper stays alive, so tests go on with the new one alone.
        return std::make_unique<CWinCCAckKeeper>(m_target, m_store, m_rows, m_diagnostics, m_clock);
    }

    ScriptedTarget m_target;
    RecordingDiagnostics m_diagnostics;
    CFakeClock m_clock;
    RecordedRows m_rows;
    std::unique_ptr<CStationStore> m_database = MemoryStore();
    // Declaration order counts here: the watched store needs the database, and the keeper needs
    // all the members above it. Destruction runs the other way round, so the keeper goes first.
    WatchedAckStore m_store{*m_database};
    CWinCCAckKeeper m_keeper{m_target, m_store, m_rows, m_diagnostics, m_clock};
    uint32_t m_now = 0;
};

TEST_F(AckKeeper, TakenAtOnceIsNotKept) {
    // The result is true just when WinCC took it; kept and refused ones both give false.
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
    // Connected is false here, so the kept one must wait although the station is active.
    m_keeper.Supervise(false, true);
    EXPECT_TRUE(m_target.TakeAsked().empty());

    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked(), std::vector<int32_t>{7});
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(),
              Log{"Morlec: Vorgemerkte Quittierung von Meldung #7 an WinCC \xFC"
                  "bergeben\n"});
    // A further tick shows that the hand-over removed it from the list and did not merely report
    // it.
    m_keeper.Supervise(true, true);
    EXPECT_TRUE(m_target.TakeAsked().empty());
}

// Answers after which nothing is kept, although the call returns false just as for a link that is
// down.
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
    // Connected and active, so a kept one would be asked for in this tick.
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
    // Set after KeepWhileDown, whose general Answer would clear it.
    m_target.Answer(7, WinCCAckResult::kRefused);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Vorgemerkte Quittierung von Meldung #7 von WinCC "
                                        "abgelehnt: 00001006 unknown message\n"});
    m_keeper.Supervise(true, true);
    // The requests were not emptied between the two ticks, so a single 7 covers both.
    EXPECT_EQ(m_target.TakeAsked(), std::vector<int32_t>{7});
}

TEST_F(AckKeeper, OldestFirstAndALinkFoundDownAgainKeepsTheRestInOrder) {
    KeepWhileDown({1, 2, 3, 4});
    // Message 2 alone finds the link down, while 3 and 4 would be acknowledged if they were asked.
    m_target.Answer(2, WinCCAckResult::kLinkDown);
    m_keeper.Supervise(true, true);
    // 1 went, 2 found the link down again; 3 and 4 were not asked.
    EXPECT_EQ(m_target.TakeAsked(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m_keeper.KeptCount(), 3u);

    // The general Answer also removes the one set for message 2.
    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
}

TEST_F(AckKeeper, SameMessageIsKeptOnceAndATakenOneEndsItsKeptOne) {
    // The second 7 finds the first one waiting and adds no entry.
    KeepWhileDown({7, 7});
    EXPECT_EQ(m_keeper.KeptCount(), 1u);
    // The recipient signs again once the link is up: taken at once, nothing left to retry.
    EXPECT_TRUE(m_keeper.AcknowledgeInWinCC(7));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
}

// The expected line is that of message 2, the one whose fate depends on the station's state.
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
    // Leaves the link ready to acknowledge, so the empty request list below shows that
    // AcknowledgeOnceActive does not ask at all.
    KeepWhileDown({1});
    m_keeper.AcknowledgeOnceActive(2);
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Quittierung von Meldung #2 vorgemerkt, Zustand "
                                        "der Station noch nicht gelesen\n"});
    EXPECT_TRUE(m_target.TakeAsked().empty());
    // Without a connection the false for active decides nothing yet: message 2 must not be dropped
    // here.
    m_keeper.Supervise(false, false);
    EXPECT_TRUE(m_target.TakeAsked().empty());

    m_keeper.Supervise(true, GetParam().active);
    EXPECT_EQ(m_target.TakeAsked(), GetParam().asked);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    const Log lines = m_diagnostics.Take();
    // One line per kept message, in the order of keeping, so the second belongs to message 2.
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

// Asked tells whether the tick still tries; the kept one is gone afterwards in either case.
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
    // The sum may wrap: 0xFFFFFF00 + 60000 gives 59744. The age must therefore be the unsigned
    // difference, which is 60000 again and well within ten minutes.
    SetClock(GetParam().keptAt + GetParam().elapsed);
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked().size(), GetParam().asked ? 1u : 0u);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    const Log lines = m_diagnostics.Take();
    ASSERT_EQ(lines.size(), 1u);
    // Both outcomes write one line; the words "nach 10 Minuten" mark the expired one.
    EXPECT_EQ(lines[0].find("nach 10 Minuten") != std::string::npos, !GetParam().asked) << lines[0];
}

// The limit itself still counts as in time; one millisecond more is too late.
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
    // Expiry does not wait for a connection, else the list would hold old ones for as long as the
    // link is down.
    m_keeper.Supervise(false, true);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Quittierung von Meldung #7 nach 10 Minuten ohne "
                                        "Verbindung zu WinCC verworfen\n"});
}

TEST_F(AckKeeper, HowLongOneIsKeptIsHandedIn) {
    // A keeper of its own, because the fixture's one has the default time. KeepWhileDown works on
    // the fixture's keeper and cannot be used here.
    CWinCCAckKeeper keeper(m_target, m_store, m_rows, m_diagnostics, m_clock, 2000);
    m_target.Answer(WinCCAckResult::kLinkDown);
    EXPECT_FALSE(keeper.AcknowledgeInWinCC(7));
    // Kept at 1000, so at 3000 the age is exactly 2000 and it stays; at 3001 it goes.
    SetClock(m_now + 2000);
    keeper.Supervise(false, true);
    EXPECT_EQ(keeper.KeptCount(), 1u);
    m_diagnostics.Take();
    SetClock(m_now + 1);
    keeper.Supervise(false, true);
    EXPECT_EQ(keeper.KeptCount(), 0u);
    // A time handed in as 2000 is named in milliseconds, the default one in minutes.
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: Quittierung von Meldung #7 nach 2000 ms ohne "
                                        "Verbindung zu WinCC verworfen\n"});
}

// Once Stop has begun the keeper takes nothing: WinCC is not asked, nothing is kept, and the
// tick leaves what was kept before as it is.
TEST_F(AckKeeper, AfterStopNoCallReachesTheLink) {
    KeepWhileDown({7});
    // One is kept before the stop, so the tick below would have something to ask for if it still
    // worked.
    m_keeper.Stop();
    m_keeper.Join();
    EXPECT_FALSE(m_keeper.AcknowledgeInWinCC(8));
    m_keeper.AcknowledgeOnceActive(9);
    m_keeper.Supervise(true, true);
    EXPECT_TRUE(m_target.TakeAsked().empty());
    // Still just message 7: neither 8 nor 9 was added.
    EXPECT_EQ(m_keeper.KeptCount(), 1u);
    EXPECT_TRUE(m_diagnostics.Take().empty());
}

TEST_F(AckKeeper, OneBeyondTheCapIsDroppedWithALine) {
    m_target.Answer(WinCCAckResult::kLinkDown);
    // The numbers must differ, since a repeated one would not take another place.
    for (size_t i = 0; i < CWinCCAckKeeper::kMaxKept; ++i) {
        m_keeper.AcknowledgeInWinCC(static_cast<int32_t>(i));
    }
    m_diagnostics.Take();
    // A number that the loop did not use, so it is turned away for the cap and not as already
    // kept.
    m_keeper.AcknowledgeInWinCC(-1);
    EXPECT_EQ(m_keeper.KeptCount(), CWinCCAckKeeper::kMaxKept);
    EXPECT_EQ(m_diagnostics.Take(),
              Log{"Morlec: Quittierung von Meldung #-1 verworfen: zu viele Quittierungen warten "
                  "auf die Verbindung zu WinCC\n"});
}

// Event threads keep acknowledgements while the window thread retries: none is lost and
// each kept one is handed over once the link stays up.
TEST_F(AckKeeper, EventThreadsAndTheTickShareTheList) {
    // The link stays down until all threads are done, so the ticks in between may ask but remove
    // nothing.
    m_target.Answer(WinCCAckResult::kLinkDown);
    std::vector<std::thread> events;
    for (int t = 0; t < 4; ++t) {
        events.emplace_back([this, t] {
            // Steps of 1000 keep the threads' numbers apart: 0 to 199, 1000 to 1199 and so on, 800
            // in all, which the cap must allow.
            for (int i = 0; i < 200; ++i) m_keeper.AcknowledgeInWinCC(t * 1000 + i);
        });
    }
    for (int i = 0; i < 50; ++i) m_keeper.Supervise(true, true);
    // Joined before counting, as a running thread could still add to the list.
    for (std::thread& thread : events) thread.join();
    EXPECT_EQ(m_keeper.KeptCount(), 800u);

    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_target.TakeAsked();
    m_keeper.Supervise(true, true);
    // One request for each kept one: a lost entry would give fewer, a doubled one more.
    EXPECT_EQ(m_target.TakeAsked().size(), 800u);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
}

// ---- The store: kept ones survive a restart ------------------------------------------------

TEST_F(AckKeeper, AKeptOneIsInTheStoreBeforeItsLineAndEndsThere) {
    // Set before keeping, because the record stores the project it was kept for.
    m_keeper.SetProject(kProject);
    m_target.Answer(WinCCAckResult::kLinkDown);
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(7)));
    const std::vector<KeptAck> kept = ReadKept(*m_database);
    ASSERT_EQ(kept.size(), 1u);
    // The store holds wall time and not the tick count, which would mean nothing in the next run.
    EXPECT_EQ(kept[0].keptAt, kMorning);
    EXPECT_EQ(kept[0].project, kProject);
    EXPECT_EQ(kept[0].messageNumber, 7);
    EXPECT_EQ(kept[0].callId, "Plant_SRV1:7");
    EXPECT_EQ(kept[0].recipient, "Meier");

    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_keeper.Supervise(true, true);
    // The end names the id read above, so it belongs to this very record.
    EXPECT_EQ(m_store.TakeEnds(), Log{"taken " + std::to_string(kept[0].id)});
    EXPECT_TRUE(ReadKept(*m_database).empty());
}

TEST_F(AckKeeper, TheKeeperOfTheNextStartAsksAgainForWhatTheLastOneKept) {
    m_keeper.SetProject(kProject);
    m_target.Answer(WinCCAckResult::kLinkDown);
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(7, "Meier")));
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(8, "Huber")));
    m_diagnostics.Take();
    m_rows.Take();

    // The process ends without a word (a kill): the next start's keeper finds both.
    SetClock(5);  // a new run's tick count starts anew
    // The wall clock goes on by a minute while the tick count falls from 1000 to 5, so the age
    // cannot come from the tick count alone.
    m_clock.AdvanceNow(60000);
    std::unique_ptr<CWinCCAckKeeper> next = Restart();
    // The same project as before; with another one both would be dropped instead of asked.
    next->SetProject(kProject);
    EXPECT_EQ(next->KeptCount(), 2u);
    EXPECT_EQ(m_diagnostics.Take(),
              Log{"Morlec: 2 Quittierungen aus dem letzten Lauf vorgemerkt\n"});

    // Until the station is connected and known active nothing is asked.
    m_target.TakeAsked();
    // Neither connected nor known active: both stay, as the second tick shows.
    next->Supervise(false, false);
    EXPECT_TRUE(m_target.TakeAsked().empty());
    m_target.Answer(WinCCAckResult::kAcknowledged);
    next->Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked(), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(next->KeptCount(), 0u);
    EXPECT_TRUE(ReadKept(*m_database).empty());

    // Each row names what the first run kept of it.
    const std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].step, PageStep::kAckDone);
    EXPECT_EQ(rows[0].project, kProject);
    EXPECT_EQ(rows[0].messageNumber, 7);
    EXPECT_EQ(rows[0].callId, "Plant_SRV1:7");
    EXPECT_EQ(rows[0].recipient, "Meier");
    // The time of the hand-over, one minute after the keeping.
    EXPECT_EQ(rows[0].at, kMorning + 60000);
    EXPECT_EQ(rows[1].recipient, "Huber");
}

// Step, reason and detail describe the expected row, line the diagnostic text.
struct EarlierRunCase {
    const char* name;
    int64_t downFor;  // how long the station was away, on the wall clock
    bool active;
    const char* project;  // the project of the next run
    PageStep step;
    NotForwardedReason reason;
    const char* detail;
    const char* line;
};

class EarlierRun : public AckKeeper, public testing::WithParamInterface<EarlierRunCase> {};

// One kept by an earlier run that cannot be made any more is dropped, in the store and with
// its row and line: kept too long, kept while active by a station now Standby, or kept for a
// project the station no longer runs.
TEST_P(EarlierRun, OneThatCannotBeMadeAnyMoreIsDroppedWithItsRow) {
    const EarlierRunCase& c = GetParam();
    m_keeper.SetProject(kProject);
    m_target.Answer(WinCCAckResult::kLinkDown);
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(7)));
    // With at() an empty store ends the test with an exception instead of reading past the end.
    const int64_t id = ReadKept(*m_database).at(0).id;
    m_diagnostics.Take();
    m_rows.Take();

    // Just the wall clock moves; the tick count stays, so the time away must be worked out from
    // the stored keeping time.
    m_clock.AdvanceNow(c.downFor);
    std::unique_ptr<CWinCCAckKeeper> next = Restart();
    next->SetProject(c.project);
    // Drops the line about the last run, so that the line of the dropping is the only one left at
    // the end.
    m_diagnostics.Take();
    m_target.TakeAsked();
    // The link would take it, so an empty request list proves that the keeper dropped it without
    // asking.
    m_target.Answer(WinCCAckResult::kAcknowledged);
    next->Supervise(true, c.active);
    EXPECT_TRUE(m_target.TakeAsked().empty());
    EXPECT_EQ(next->KeptCount(), 0u);
    EXPECT_EQ(m_store.TakeEnds(), Log{"dropped " + std::to_string(id)});
    EXPECT_TRUE(ReadKept(*m_database).empty());
    const std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].step, c.step);
    EXPECT_EQ(rows[0].reason, c.reason);
    EXPECT_EQ(rows[0].detail, c.detail);
    // The row names the project it was kept for, also when the next run has another one.
    EXPECT_EQ(rows[0].project, kProject);
    EXPECT_EQ(rows[0].recipient, "Meier");
    EXPECT_EQ(m_diagnostics.Take(), Log{c.line});
}

// NowStandby differs from the same run: there, one kept while the link was down goes out even if
// the station is no longer active, but one from an earlier run is dropped.
INSTANTIATE_TEST_SUITE_P(
    Keeper, EarlierRun,
    testing::Values(
        EarlierRunCase{"KeptTooLong", CWinCCAckKeeper::kKeepFor + 1, true, kProject,
                       PageStep::kAckRefused, NotForwardedReason::kNone,
                       "dropped after 10 minutes without a connection to WinCC",
                       "Morlec: Quittierung von Meldung #7 nach 10 Minuten ohne Verbindung zu "
                       "WinCC verworfen\n"},
        EarlierRunCase{"NowStandby", 1000, false, kProject, PageStep::kNotForwarded,
                       NotForwardedReason::kStandby, "Standby",
                       "Morlec: Vorgemerkte Quittierung von Meldung #7 verworfen: Station nicht "
                       "aktiv\n"},
        EarlierRunCase{
            "AnotherProject", 1000, true, "C:\\Projekte\\Linie2\\Linie2.MCP", PageStep::kAckRefused,
            NotForwardedReason::kNone, "dropped: kept for another project",
            "Morlec: Vorgemerkte Quittierung von Meldung #7 verworfen: vorgemerkt f\xFCr "
            "das Projekt C:\\Projekte\\Linie1\\Linie1.MCP\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AckKeeper, AnEarlierRunsOneIsKeptFromItsFirstFailureNotFromTheStart) {
    KeepWhileDown({7});
    // One second short of the limit, so that one is still kept at the first tick.
    m_clock.AdvanceNow(CWinCCAckKeeper::kKeepFor - 1000);
    std::unique_ptr<CWinCCAckKeeper> next = Restart();
    EXPECT_EQ(m_diagnostics.Take(), Log{"Morlec: 1 Quittierung aus dem letzten Lauf vorgemerkt\n"});
    next->Supervise(false, true);
    EXPECT_EQ(next->KeptCount(), 1u);
    // The time away and the ticks of the new run add up: kKeepFor - 1000 + 1001 is one millisecond
    // over the limit.
    SetClock(m_now + 1001);
    next->Supervise(false, true);
    EXPECT_EQ(next->KeptCount(), 0u);
}

// ---- The ends of a kept one in the store, with their rows --------------------------------------

struct EndCase {
    const char* name;
    WinCCAckResult retry;  // WinCC's answer when it is asked again
    uint32_t elapsed;      // from its keeping to the tick
    bool onceActive;       // kept while the station's state was not known
    bool active;
    const char* end;  // what the store is told
    PageStep step;
    NotForwardedReason reason;
    int64_t code;
    const char* detail;
};

class KeptEnd : public AckKeeper, public testing::WithParamInterface<EndCase> {};

TEST_P(KeptEnd, TheStoreAndTheRowSayHowAKeptOneEnded) {
    const EndCase& c = GetParam();
    m_keeper.SetProject(kProject);
    m_target.Answer(WinCCAckResult::kLinkDown);
    // The two ways into the list: not asked at all because the state is unknown, or asked and
    // found the link down.
    if (c.onceActive) {
        m_keeper.AcknowledgeSignedOnceActive(Signed(7));
    } else {
        EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(7)));
    }
    const int64_t id = ReadKept(*m_database).at(0).id;
    // Drops the row of the keeping, so just the row of the end is left to check.
    m_rows.Take();

    m_target.Answer(c.retry);
    // An elapsed time of 0 leaves the clock as it is.
    SetClock(m_now + c.elapsed);
    m_keeper.Supervise(true, c.active);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_store.TakeEnds(), Log{std::string(c.end) + " " + std::to_string(id)});
    EXPECT_TRUE(ReadKept(*m_database).empty());
    const std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].step, c.step);
    EXPECT_EQ(rows[0].reason, c.reason);
    EXPECT_EQ(rows[0].code, c.code);
    EXPECT_EQ(rows[0].detail, c.detail);
    EXPECT_EQ(rows[0].project, kProject);
    EXPECT_EQ(rows[0].messageNumber, 7);
    EXPECT_EQ(rows[0].callId, "Plant_SRV1:7");
    EXPECT_EQ(rows[0].recipient, "Meier");
}

// The store knows just two ends: "taken" when WinCC acknowledged, "dropped" for all else here. The
// finer cause is in the row alone, for example step kAckRefused with code 0x1006.
INSTANTIATE_TEST_SUITE_P(
    Keeper, KeptEnd,
    testing::Values(
        EndCase{"Taken", WinCCAckResult::kAcknowledged, 0, false, true, "taken", PageStep::kAckDone,
                NotForwardedReason::kNone, 0, ""},
        EndCase{"Refused", WinCCAckResult::kRefused, 0, false, true, "dropped",
                PageStep::kAckRefused, NotForwardedReason::kNone, 0x1006, "unknown message"},
        EndCase{"NotInCatalogue", WinCCAckResult::kNotInCatalogue, 0, false, true, "dropped",
                PageStep::kNotForwarded, NotForwardedReason::kNotInCatalogue, 0, ""},
        EndCase{"KeptTooLong", WinCCAckResult::kAcknowledged, CWinCCAckKeeper::kKeepFor + 1, false,
                true, "dropped", PageStep::kAckRefused, NotForwardedReason::kNone, 0,
                "dropped after 10 minutes without a connection to WinCC"},
        EndCase{"OnceActiveButStandby", WinCCAckResult::kAcknowledged, 0, true, false, "dropped",
                PageStep::kNotForwarded, NotForwardedReason::kStandby, 0, "Standby"},
        EndCase{"OnceActiveAndActive", WinCCAckResult::kAcknowledged, 0, true, true, "taken",
                PageStep::kAckDone, NotForwardedReason::kNone, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AckKeeper, OneTakenAtOnceEndsTheKeptOneOfItsMessageInTheStore) {
    KeepWhileDown({7});
    const int64_t id = ReadKept(*m_database).at(0).id;
    // Goes straight to WinCC, without a tick, and must still end the stored record of the same
    // message.
    EXPECT_TRUE(m_keeper.AcknowledgeInWinCC(7));
    EXPECT_EQ(m_store.TakeEnds(), Log{"taken " + std::to_string(id)});
    EXPECT_TRUE(ReadKept(*m_database).empty());
}

// While the tick asks WinCC for one kept message, an event has another one taken at once: the
// tick does not ask for that one again, and it ends once in the store and in the log.
TEST_F(AckKeeper, OneTakenByAnEventWhileTheTickAsksIsNotAskedAgain) {
    KeepWhileDown({7, 8});
    const std::vector<KeptAck> kept = ReadKept(*m_database);
    ASSERT_EQ(kept.size(), 2u);
    // The action runs on the tick's own thread in the middle of its request for 7. It can return
    // only if the keeper holds no plain mutex while it asks.
    m_target.WhileAsked([this](int32_t) { EXPECT_TRUE(m_keeper.AcknowledgeInWinCC(8)); });
    m_keeper.Supervise(true, true);
    // The request for 8 is made inside the one for 7 and is noted first; a second 8 would mean
    // that the tick worked from an outdated list.
    EXPECT_EQ(m_target.TakeAsked(), (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    // Here kept[1] is message 8, which ended first, and kept[0] is message 7.
    EXPECT_EQ(m_store.TakeEnds(),
              (Log{"taken " + std::to_string(kept[1].id), "taken " + std::to_string(kept[0].id)}));
    const std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].messageNumber, 8);
    EXPECT_EQ(rows[1].messageNumber, 7);
}

// ---- Rows of the first try ---------------------------------------------------------------------

struct FirstTryCase {
    const char* name;
    WinCCAckResult answer;
    const char* downReason;  // the link's reason when it is down
    bool onceActive;
    size_t kept;
    PageStep step;
    NotForwardedReason reason;
    int64_t code;
    const char* detail;
    const char* line;  // empty: none
};

class FirstTry : public AckKeeper, public testing::WithParamInterface<FirstTryCase> {};

TEST_P(FirstTry, EveryOutcomeIsOneRowWithTheCallItCameFrom) {
    const FirstTryCase& c = GetParam();
    m_keeper.SetProject(kProject);
    m_target.Answer(c.answer);
    // Has an effect just for kLinkDown; the other answers do not pass it on.
    m_target.DownReason(c.downReason);
    if (c.onceActive) {
        m_keeper.AcknowledgeSignedOnceActive(Signed(7));
    } else {
        EXPECT_EQ(m_keeper.AcknowledgeSigned(Signed(7)), c.answer == WinCCAckResult::kAcknowledged);
    }
    EXPECT_EQ(m_keeper.KeptCount(), c.kept);
    // The store must agree with the list: a final answer leaves no record behind.
    EXPECT_EQ(ReadKept(*m_database).size(), c.kept);
    const std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at, kMorning);
    EXPECT_EQ(rows[0].step, c.step);
    EXPECT_EQ(rows[0].reason, c.reason);
    EXPECT_EQ(rows[0].code, c.code);
    EXPECT_EQ(rows[0].detail, c.detail);
    EXPECT_EQ(rows[0].project, kProject);
    EXPECT_EQ(rows[0].messageNumber, 7);
    EXPECT_EQ(rows[0].callId, "Plant_SRV1:7");
    EXPECT_EQ(rows[0].recipient, "Meier");
    // The pointer is turned into a string to compare its content; an empty one stands for no line
    // at all.
    EXPECT_EQ(m_diagnostics.Take(), std::string(c.line).empty() ? Log{} : Log{c.line});
}

// A down link has three shapes, told apart by the reason: none gives code 0, "00001001" gives
// kOdkErrNoRuntime, and both are kAckKept; "0000100A" gives kAckHandedOver. In StateNotRead the
// link would acknowledge, so one entry kept shows that it was not asked.
INSTANTIATE_TEST_SUITE_P(
    Keeper, FirstTry,
    testing::Values(
        FirstTryCase{"Done", WinCCAckResult::kAcknowledged, "", false, 0, PageStep::kAckDone,
                     NotForwardedReason::kNone, 0, "", ""},
        FirstTryCase{"Refused", WinCCAckResult::kRefused, "", false, 0, PageStep::kAckRefused,
                     NotForwardedReason::kNone, 0x1006, "unknown message",
                     "Morlec: Quittierung von Meldung #7 von WinCC abgelehnt: 00001006 unknown "
                     "message\n"},
        FirstTryCase{"NotInCatalogue", WinCCAckResult::kNotInCatalogue, "", false, 0,
                     PageStep::kNotForwarded, NotForwardedReason::kNotInCatalogue, 0, "", ""},
        FirstTryCase{"NoMessageService", WinCCAckResult::kLinkDown, "", false, 1,
                     PageStep::kAckKept, NotForwardedReason::kNone, 0, "no connection to WinCC",
                     "Morlec: Quittierung von Meldung #7 vorgemerkt, keine Verbindung zu WinCC\n"},
        FirstTryCase{"NoRuntime", WinCCAckResult::kLinkDown, "00001001 no runtime", false, 1,
                     PageStep::kAckKept, NotForwardedReason::kNone, kOdkErrNoRuntime,
                     "no connection to WinCC",
                     "Morlec: Quittierung von Meldung #7 vorgemerkt, keine Verbindung zu WinCC\n"},
        // The request reached WinCC, its answer did not: it may have been made.
        FirstTryCase{"NoAnswer", WinCCAckResult::kLinkDown, "0000100A no answer", false, 1,
                     PageStep::kAckHandedOver, NotForwardedReason::kNone, kOdkErrProtocol,
                     "no answer from WinCC; asked again",
                     "Morlec: Quittierung von Meldung #7 vorgemerkt, keine Antwort von WinCC\n"},
        FirstTryCase{"StateNotRead", WinCCAckResult::kAcknowledged, "", true, 1, PageStep::kAckKept,
                     NotForwardedReason::kNone, 0, "station state not read yet",
                     "Morlec: Quittierung von Meldung #7 vorgemerkt, Zustand der Station noch "
                     "nicht gelesen\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AckKeeper, AKeptOneAskedAgainWithoutAnAnswerIsHandedOverAndStaysKept) {
    KeepWhileDown({7});
    // Set after KeepWhileDown, which leaves the link acknowledging.
    m_target.Answer(WinCCAckResult::kLinkDown);
    m_target.DownReason("0000100A no answer");
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_keeper.KeptCount(), 1u);
    const std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].step, PageStep::kAckHandedOver);
    EXPECT_EQ(rows[0].code, kOdkErrProtocol);
    // A hand-over without an answer is no end: the store is told nothing and the record stays for
    // the next try.
    EXPECT_TRUE(m_store.TakeEnds().empty());
    EXPECT_EQ(ReadKept(*m_database).size(), 1u);
}

TEST_F(AckKeeper, OnesNotKeptAgainOrBeyondTheCapAreRowsToo) {
    KeepWhileDown({7});
    m_target.Answer(WinCCAckResult::kLinkDown);
    // Another recipient signs the same message: the row names the new one, but no second record is
    // made.
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(7, "Huber")));
    std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].step, PageStep::kAckKept);
    EXPECT_EQ(rows[0].detail, "already kept");
    EXPECT_EQ(rows[0].recipient, "Huber");
    EXPECT_EQ(ReadKept(*m_database).size(), 1u);

    // Starts at 1 because message 7 already takes one place. The numbers from 1001 on do not clash
    // with it.
    for (size_t i = 1; i < CWinCCAckKeeper::kMaxKept; ++i) {
        m_keeper.AcknowledgeInWinCC(static_cast<int32_t>(1000 + i));
    }
    m_rows.Take();
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(-1)));
    rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].step, PageStep::kAckRefused);
    EXPECT_EQ(rows[0].detail, "dropped: too many acknowledgements wait for WinCC");
    // One that is lost to the cap counts as a fault in the page log.
    EXPECT_TRUE(PageLogIsFault(rows[0]));
    EXPECT_EQ(ReadKept(*m_database).size(), CWinCCAckKeeper::kMaxKept);
}

// ---- A store that fails ------------------------------------------------------------------------

TEST_F(AckKeeper, AStoreThatFailsKeepsInMemorySaysSoOnceAndGoesOn) {
    m_store.Fail();
    m_target.Answer(WinCCAckResult::kLinkDown);
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(7)));
    EXPECT_FALSE(m_keeper.AcknowledgeSigned(Signed(8)));
    EXPECT_EQ(m_keeper.KeptCount(), 2u);
    // The store is tried before the line of the keeping is written, so its failure comes first.
    // The second keeping fails as well but does not repeat it.
    EXPECT_EQ(m_diagnostics.Take(),
              (Log{"Morlec: Quittierungen werden nur im Arbeitsspeicher vorgemerkt, der Speicher "
                   "der Station versagt: disk I/O error\n",
                   "Morlec: Quittierung von Meldung #7 vorgemerkt, keine Verbindung zu WinCC\n",
                   "Morlec: Quittierung von Meldung #8 vorgemerkt, keine Verbindung zu WinCC\n"}));
    const std::vector<PageLogEntry> rows = m_rows.Take();
    ASSERT_EQ(rows.size(), 2u);
    // The row says that this one would not survive a restart.
    EXPECT_EQ(rows[0].detail, "no connection to WinCC; in memory only");

    m_target.Answer(WinCCAckResult::kAcknowledged);
    m_target.TakeAsked();
    // The ends cannot be stored either, but that failure was already reported, so the tick adds no
    // line about it.
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_target.TakeAsked(), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take().size(), 2u);  // the two "übergeben", no word of the store
}

TEST_F(AckKeeper, AStoreThatFailsAtTheEndOfAKeptOneIsSaidOnceAndTheEndStands) {
    KeepWhileDown({7});
    // Fails after the keeping, so the first failure the keeper meets is at the end of the message.
    m_store.Fail();
    m_keeper.Supervise(true, true);
    EXPECT_EQ(m_keeper.KeptCount(), 0u);
    // The order is the reverse of a failed keeping: the hand-over is reported first, then the
    // store is told and fails.
    EXPECT_EQ(m_diagnostics.Take(),
              (Log{"Morlec: Vorgemerkte Quittierung von Meldung #7 an WinCC \xFC"
                   "bergeben\n",
                   "Morlec: Quittierungen werden nur im Arbeitsspeicher vorgemerkt, der Speicher "
                   "der Station versagt: disk I/O error\n"}));
    EXPECT_EQ(m_rows.Take().at(0).step, PageStep::kAckDone);
}

TEST_F(AckKeeper, AStoreThatCannotBeReadAtTheStartIsSaidAndTheKeeperWorks) {
    KeepWhileDown({7});
    // Must come before Restart, since the new keeper reads the store while it is built.
    m_store.Fail();
    std::unique_ptr<CWinCCAckKeeper> next = Restart();
    // Message 7 is in the database but could not be read, so the new keeper starts with an empty
    // list and no line about the last run.
    EXPECT_EQ(next->KeptCount(), 0u);
    EXPECT_EQ(m_diagnostics.Take(),
              Log{"Morlec: Quittierungen werden nur im Arbeitsspeicher vorgemerkt, der Speicher "
                  "der Station versagt: disk I/O error\n"});
    m_target.Answer(WinCCAckResult::kLinkDown);
    // New ones are still kept, in memory, although the store goes on failing.
    EXPECT_FALSE(next->AcknowledgeInWinCC(8));
    EXPECT_EQ(next->KeptCount(), 1u);
}

}  // namespace
