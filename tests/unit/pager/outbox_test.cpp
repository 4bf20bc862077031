#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pager/outbox.h"
#include "lib/utils/utils.h"
#include "tests/support/fakeclock.h"
#include "platform/com/com.h"
#include "store/stationstore.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/forwardingoutboxstore.h"
#include "tests/support/pollutil.h"

namespace {

using Lines = std::vector<std::string>;

// A server as the sender sees it: it takes the texts, answers as told, or cannot be reached.
struct ScriptedServer {
    HRESULT failure = S_OK;
    // A failure after the object took the text (a connection that broke before the answer).
    bool failsAfterHandOver = false;
    std::string refusedText;  // answered "ERROR: refused"
    Lines taken;
    int tries = 0;

    PagerDeliverer Deliverer() {
        return [this](const std::string& text, bool& handedOver) -> std::string {
            ++tries;
            handedOver = failsAfterHandOver;
            if (failure != S_OK) throw ComError(failure);
            taken.push_back(text);
            return text == refusedText ? "ERROR: refused" : "OK";
        };
    }
};

PagerCommand Send2(int number) {
    const std::string id = ":" + std::to_string(number);
    return {
        PagerCommandKind::kSend2, id,
        "[send2(\"Meier\",\"M" + std::to_string(number) + "\",\"\",0,\"Morlec\",\"" + id + "\",)]"};
}
PagerCommand SignCid(int number) {
    const std::string id = ":" + std::to_string(number);
    return {PagerCommandKind::kSignCid, id, "[SignCid(" + id + ")]"};
}
PagerCommand GoneCid(int number) {
    const std::string id = ":" + std::to_string(number);
    return {PagerCommandKind::kGoneCid, id, "[GoneCid(" + id + ")]"};
}

Lines Texts(const std::vector<PagerCommand>& commands) {
    Lines texts;
    for (const PagerCommand& command : commands) texts.push_back(command.text);
    return texts;
}

// The station's store as the outbox sees it, counting the calls and failing every call from
// the failFrom-th on (0: none fails), as a full disk would.
class WatchedStore : public CForwardingOutboxStore {
public:
    void Watch(IOutboxStore& store) { Forward(store); }
    int appends = 0;
    int marks = 0;
    int calls = 0;
    int failFrom = 0;

    StoreResult AppendBatch(std::vector<StoredCommand>& commands) override {
        ++appends;
        return Call() ? m_store->AppendBatch(commands) : Failure();
    }
    StoreResult ReadWaiting(int64_t afterId, int limit,
                            std::vector<StoredCommand>& commands) override {
        return Call() ? m_store->ReadWaiting(afterId, limit, commands) : Failure();
    }
    StoreResult MarkHandedOver(int64_t id) override {
        ++marks;
        return Call() ? m_store->MarkHandedOver(id) : Failure();
    }
    StoreResult MarkNotHandedOver(int64_t id) override {
        ++marks;
        return Call() ? m_store->MarkNotHandedOver(id) : Failure();
    }
    StoreResult MarkDone(int64_t id) override {
        ++marks;
        return Call() ? m_store->MarkDone(id) : Failure();
    }
    StoreResult MarkDoneAndHandOver(int64_t doneId, int64_t nextId) override {
        ++marks;
        return Call() ? m_store->MarkDoneAndHandOver(doneId, nextId) : Failure();
    }

private:
    bool Call() { return failFrom == 0 || ++calls < failFrom; }
    static StoreResult Failure() { return StoreResult::Failed("disk full"); }
};

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CStationStore::OpenMemory(m_db).usable);
        m_store.Watch(*m_db);
        m_clock.Set(m_now);
    }

    void Advance(uint32_t ms) {
        m_now += ms;
        m_clock.Set(m_now);
    }
    // A start of the program: a new outbox over the store the former ones used.
    std::unique_ptr<CPagerOutbox> NewOutbox(bool stored = true) {
        auto outbox = std::make_unique<CPagerOutbox>(m_owner, m_server.Deliverer(), m_clock);
        if (stored) outbox->OpenStore(m_store);
        return outbox;
    }
    int64_t StoredWaiting() {
        int64_t waiting = -1;
        EXPECT_TRUE(m_db->CountWaiting(waiting).ok);
        return waiting;
    }

    CFakeClock m_clock;
    std::unique_ptr<CStationStore> m_db;
    WatchedStore m_store;
    uint32_t m_now = 0xFFFFF000u;  // the back-off is measured across the counter's wrap
    FakePagerLinks m_owner;
    ScriptedServer m_server;
};

TEST_F(OutboxTest, OrderHoldsAcrossAFailureAndTheLinesTellTheStretch) {
    auto outbox = NewOutbox();
    m_server.failure = RPC_E_SERVER_UNAVAILABLE;
    outbox->Append(Send2(1));
    outbox->Append(SignCid(1));
    outbox->Append(Send2(2));
    outbox->Pump();
    EXPECT_EQ(outbox->GetState().waiting, 3u);
    EXPECT_TRUE(outbox->GetState().unreachable);
    // Tried again, still away: no further line for the same command.
    outbox->ServerBack();
    outbox->Pump();
    EXPECT_EQ(m_server.tries, 2);

    m_server.failure = S_OK;
    Advance(700);
    outbox->ServerBack();
    outbox->Pump();
    // The failed head first; then the backlog's come ahead of the other call's acknowledgement.
    EXPECT_EQ(m_server.taken, (Lines{Send2(1).text, Send2(2).text, SignCid(1).text}));
    EXPECT_EQ(m_owner.Lines(),
              (Lines{"Morlec: SendAlarmMessage: COM error 800706BA\n",
                     "Morlec: Outbox: Tavrix not reached, 3 commands waiting\n",
                     "Morlec: Outbox: drained, 3 commands sent, longest wait 700 ms\n"}));
    EXPECT_FALSE(outbox->GetState().unreachable);
    EXPECT_EQ(outbox->GetState().waiting, 0u);
}

TEST_F(OutboxTest, RefusalIsFinalAndLoggedWithTheAnswer) {
    auto outbox = NewOutbox();
    outbox->SetRecorder(m_owner.Recorder());
    m_server.refusedText = SignCid(4).text;
    outbox->Append(SignCid(4));
    outbox->Append(GoneCid(4));
    outbox->Pump();
    outbox->ServerBack();
    outbox->Pump();
    EXPECT_EQ(m_server.taken, (Lines{SignCid(4).text, GoneCid(4).text}));
    EXPECT_EQ(m_owner.Lines(), Lines{"Morlec: OnAlarmSigned: ERROR: refused, ID=:4\n"});
    EXPECT_EQ(outbox->GetState().waiting, 0u);
    // Each try is in the page log with the message's number, the refusal as a fault.
    const auto rows = m_owner.Recorder().Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].step, PageStep::kRefused);
    EXPECT_EQ(rows[0].detail, "ERROR: refused");
    EXPECT_EQ(rows[0].messageNumber, 4);
    EXPECT_TRUE(PageLogIsFault(rows[0]));
    EXPECT_EQ(rows[1].step, PageStep::kSent);
    EXPECT_EQ(rows[1].command, GoneCid(4).text);
}

// The back-off doubles from the first delay to the longest: by default from half a second to
// thirty seconds, or as the owner hands them in.
TEST_F(OutboxTest, BackOffDoublesFromTheFirstDelayToTheLongest) {
    struct Case {
        const char* name;
        std::optional<PagerRetryDelays> delays;
        std::vector<uint32_t> waits;
    } const cases[] = {
        {"default", std::nullopt, {500, 1000, 2000, 4000, 8000, 16000, 30000, 30000}},
        {"handed in", PagerRetryDelays{20, 70}, {20, 40, 70, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.tries = 0;
        auto outbox = c.delays ? std::make_unique<CPagerOutbox>(m_owner, m_server.Deliverer(),
                                                                m_clock, *c.delays)
                               : NewOutbox(false);
        m_server.failure = CO_E_SERVER_EXEC_FAILURE;
        outbox->Append(Send2(1));
        outbox->Pump();
        ASSERT_EQ(m_server.tries, 1);
        for (const uint32_t delay : c.waits) {
            SCOPED_TRACE(delay);
            const int before = m_server.tries;
            Advance(delay - 1);
            outbox->Pump();
            EXPECT_EQ(m_server.tries, before);
            Advance(1);
            outbox->Pump();
            EXPECT_EQ(m_server.tries, before + 1);
        }
        // The supervision saw the server back: at once, whatever the back-off says.
        outbox->ServerBack();
        outbox->Pump();
        EXPECT_EQ(m_server.tries, 2 + static_cast<int>(c.waits.size()));
    }
}

// Once Stop has begun the outbox takes no new work: an append is refused by name, a round or
// a server back does nothing, a waiter for the drain is let go; what waits stays.
TEST_F(OutboxTest, AfterStopNothingIsTakenAndWhatWaitsStays) {
    auto outbox = NewOutbox();
    m_server.failure = RPC_E_SERVER_UNAVAILABLE;
    ASSERT_TRUE(outbox->Append(Send2(1)));
    outbox->Pump();
    m_owner.Lines();
    outbox->Stop();
    EXPECT_FALSE(outbox->WaitDrained(60000));
    std::string refusal;
    EXPECT_FALSE(outbox->Append(Send2(2), &refusal));
    EXPECT_EQ(refusal, "Morlec: Outbox: stopped, refused: Morlec: SendAlarmMessage ID=:2\n");
    m_server.failure = S_OK;
    outbox->ServerBack();
    EXPECT_FALSE(outbox->Pump());
    outbox->Start();
    outbox->Join();
    EXPECT_EQ(m_server.tries, 1);
    EXPECT_EQ(Texts(outbox->Waiting(10)), Lines{Send2(1).text});
    auto next = NewOutbox();
    EXPECT_EQ(Texts(next->Waiting(10)), Lines{Send2(1).text});
}

// The sender stopped while it delivers: it finishes that command; the commands appended
// meanwhile are in the store once Join returned.
TEST_F(OutboxTest, CommandsAppendedDuringTheLastDeliveryAreInTheStoreAfterJoin) {
    std::mutex m_mutex;
    std::condition_variable changed;
    bool delivering = false;
    bool release = false;
    Lines taken;
    auto outbox = std::make_unique<CPagerOutbox>(
        m_owner,
        [&](const std::string& text, bool&) {
            std::unique_lock lock(m_mutex);
            taken.push_back(text);
            delivering = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            return std::string("OK");
        },
        m_clock);
    outbox->OpenStore(m_store);
    outbox->Start();
    ASSERT_TRUE(outbox->Append(Send2(1)));
    {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return delivering; }));
    }
    ASSERT_TRUE(outbox->Append(Send2(2)));
    ASSERT_TRUE(outbox->Append(SignCid(2)));
    outbox->Stop();
    {
        std::lock_guard lock(m_mutex);
        release = true;
    }
    changed.notify_all();
    outbox->Join();
    EXPECT_EQ(taken, Lines{Send2(1).text});
    EXPECT_EQ(Texts(outbox->Waiting(10)), (Lines{Send2(2).text, SignCid(2).text}));
    outbox.reset();
    auto next = NewOutbox();
    EXPECT_EQ(Texts(next->Waiting(10)), (Lines{Send2(2).text, SignCid(2).text}));
}

// Under a backlog a come goes ahead of the acknowledgements and gones of other calls, never
// ahead of an earlier command of its own call.
TEST_F(OutboxTest, ComeGoesAheadOfOtherCallsButNeverOfItsOwn) {
    auto outbox = NewOutbox(false);
    outbox->Append(SignCid(1));
    outbox->Append(GoneCid(2));
    outbox->Append(Send2(3));
    outbox->Append(SignCid(3));
    outbox->Append(Send2(1));
    outbox->Pump();
    EXPECT_EQ(m_server.taken, (Lines{Send2(3).text, SignCid(1).text, Send2(1).text, GoneCid(2).text,
                                     SignCid(3).text}));
}

// What waited when the program ended (a kill leaves no time for anything) goes out first at
// the next start, before any new command; what went out is not sent again.
TEST_F(OutboxTest, WaitingCommandsOfAFormerRunGoFirstAndOnlyOnce) {
    {
        auto outbox = NewOutbox();
        m_server.failure = RPC_E_SERVER_UNAVAILABLE;
        outbox->Append(SignCid(7));
        outbox->Append(Send2(8));
        outbox->Pump();
    }
    m_server.failure = S_OK;
    {
        auto outbox = NewOutbox();
        EXPECT_EQ(outbox->GetState().waiting, 2u);
        outbox->Append(Send2(9));
        outbox->Pump();
        EXPECT_EQ(m_server.taken, (Lines{SignCid(7).text, Send2(8).text, Send2(9).text}));
    }
    auto outbox = NewOutbox();
    EXPECT_EQ(outbox->GetState().waiting, 0u);
    EXPECT_EQ(m_server.taken.size(), 3u);
}

// A command is in the store as soon as it is decided, whatever the server does: while the
// sender hangs in a delivery, everything appended meanwhile is committed, so a kill of the
// program at that moment loses none of it.
TEST_F(OutboxTest, DecidedCommandsAreStoredWhileTheServerHangs) {
    std::mutex mutex;
    std::condition_variable changed;
    bool delivering = false;
    bool release = false;
    auto outbox = std::make_unique<CPagerOutbox>(
        m_owner,
        [&](const std::string&, bool&) {
            std::unique_lock lock(mutex);
            delivering = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            return std::string("OK");
        },
        m_clock);
    outbox->OpenStore(m_store);
    outbox->Start();
    ASSERT_TRUE(outbox->Append(Send2(1)));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return delivering; }));
    }
    for (int i = 2; i <= 100; ++i) ASSERT_TRUE(outbox->Append(Send2(i)));
    EXPECT_TRUE(PollUntil([&] { return StoredWaiting() == 100; }, std::chrono::seconds(10)));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(outbox->WaitDrained(10000));
    outbox->Stop();
    outbox->Join();
    EXPECT_EQ(StoredWaiting(), 0);
}

// The program ended inside a delivery: the command was marked handed over and never done, so
// the next start sends it again and says that Tavrix may have it twice.
TEST_F(OutboxTest, CommandLeftInsideADeliveryIsSentAgainAsAPossibleDouble) {
    {
        auto outbox = NewOutbox();
        m_server.failure = RPC_E_SERVER_UNAVAILABLE;
        outbox->Append(Send2(1));
        outbox->Append(Send2(2));
        outbox->Pump();
    }
    std::vector<StoredCommand> left;
    ASSERT_TRUE(m_db->ReadWaiting(0, 10, left).ok);
    ASSERT_EQ(left.size(), 2u);
    // What the sender does before it delivers, left without its end.
    ASSERT_TRUE(m_db->MarkHandedOver(left[0].id).ok);
    m_server.failure = S_OK;
    auto outbox = NewOutbox();
    EXPECT_EQ(m_owner.Lines().back(),
              "Morlec: Outbox: 2 commands of the last run waiting, 1 of them handed to Tavrix "
              "before\n");
    outbox->Pump();
    EXPECT_EQ(m_server.taken, (Lines{Send2(1).text, Send2(2).text}));
    EXPECT_EQ(outbox->PossibleDoubles(), 1u);
    EXPECT_EQ(StoredWaiting(), 0);
}

// A failed try that never reached the server takes its hand-over back: it is no double.
TEST_F(OutboxTest, TryThatNeverReachedTheServerIsNoPossibleDouble) {
    auto outbox = NewOutbox();
    m_server.failure = RPC_E_SERVER_UNAVAILABLE;
    outbox->Append(Send2(1));
    outbox->Pump();
    std::vector<StoredCommand> left;
    ASSERT_TRUE(m_db->ReadWaiting(0, 10, left).ok);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].tries, 0);
    m_server.failure = S_OK;
    outbox->ServerBack();
    outbox->Pump();
    EXPECT_EQ(outbox->PossibleDoubles(), 0u);
    int64_t doubles = -1;
    ASSERT_TRUE(m_db->CountPossibleDoubles(doubles).ok);
    EXPECT_EQ(doubles, 0);
}

// A store that fails is said once, at once; the commands go on from memory, and what was
// sent is never read back as waiting from that store.
TEST_F(OutboxTest, StoreThatFailsKeepsPagingFromMemoryAndSaysSoOnce) {
    struct Case {
        const char* name;
        int failFrom;  // the store's call that fails first
    };
    const Case cases[] = {
        {"first append", 1}, {"a hand-over", 2}, {"a done mark", 3}, {"later", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CStationStore::OpenMemory(m_db).usable);
        m_store.Watch(*m_db);
        m_store.calls = 0;
        m_store.failFrom = 0;
        m_server.taken.clear();
        FakePagerLinks owner;
        CPagerOutbox outbox(owner, m_server.Deliverer(), m_clock);
        std::vector<std::string> told;
        outbox.OpenStore(m_store, [&](const std::string& why) { told.push_back(why); });
        m_store.failFrom = c.failFrom;
        for (int i = 1; i <= 3; ++i) outbox.Append(Send2(i));
        outbox.Pump();
        for (int i = 4; i <= 5; ++i) outbox.Append(Send2(i));
        outbox.Pump();
        EXPECT_EQ(m_server.taken.size(), 5u);
        EXPECT_EQ(told, Lines{"disk full"});
        EXPECT_EQ(outbox.GetState().storeFailure, "disk full");
        size_t said = 0;
        for (const std::string& line : owner.Lines()) {
            if (line == "Morlec: Outbox: disk full, commands kept in memory\n") ++said;
        }
        EXPECT_EQ(said, 1u);
    }
}

// One transaction for what was appended at once, and one mark a command on the way out: each
// command's done mark and the next one's hand-over go in one commit.
TEST_F(OutboxTest, OneCommitForABurstOfAppends) {
    auto outbox = NewOutbox();
    for (int i = 0; i < 50; ++i) outbox->Append(Send2(i));
    outbox->Pump();
    EXPECT_EQ(m_server.taken.size(), 50u);
    EXPECT_EQ(m_store.appends, 1);
    EXPECT_EQ(m_store.marks, 51);
    EXPECT_EQ(StoredWaiting(), 0);
}

// The texts of each call in the order they went.
std::map<std::string, Lines> ByCall(const Lines& texts) {
    std::map<std::string, Lines> calls;
    for (const std::string& text : texts) {
        const size_t colon = text.rfind(':');
        size_t end = colon + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        calls[text.substr(colon, end - colon)].push_back(text);
    }
    return calls;
}

// Beyond the memory's window the commands wait in the store alone and are read back as the
// sender works through them: each goes once, every call's commands in their order, across a
// restart too; a come of a new call still goes ahead of the backlog.
TEST_F(OutboxTest, BeyondTheMemoryWindowCommandsWaitInTheStoreAndKeepTheirOrder) {
    std::vector<PagerCommand> commands;
    for (int i = 1; i <= 12; ++i) commands.push_back(Send2(i));
    for (int i = 1; i <= 12; ++i) commands.push_back(i % 2 ? SignCid(i) : GoneCid(i));
    for (int i = 1; i <= 6; ++i) commands.push_back(Send2(i));
    struct Case {
        const char* name;
        size_t window;
        bool restart;  // the program ends while they wait, and the next start sends them
    } const cases[] = {{"window of all", 1000, false},
                       {"small window", 4, false},
                       {"small window and a restart", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CStationStore::OpenMemory(m_db).usable);
        m_store.Watch(*m_db);
        m_server.taken.clear();
        m_server.failure = RPC_E_SERVER_UNAVAILABLE;
        auto outbox = NewOutbox();
        outbox->SetMemoryWindow(c.window);
        for (const PagerCommand& command : commands) ASSERT_TRUE(outbox->Append(command));
        outbox->Pump();
        EXPECT_EQ(outbox->GetState().waiting, commands.size());
        if (c.restart) {
            outbox.reset();
            outbox = NewOutbox();
            outbox->SetMemoryWindow(c.window);
        }
        m_server.failure = S_OK;
        outbox->ServerBack();
        Advance(60000);
        // A new call's come, decided while the backlog waits.
        outbox->Append(Send2(99));
        while (outbox->Pump()) {
        }
        outbox->Pump();
        EXPECT_EQ(outbox->GetState().waiting, 0u);
        EXPECT_EQ(StoredWaiting(), 0);
        ASSERT_EQ(m_server.taken.size(), commands.size() + 1);
        if (!c.restart) {
            Lines all = Texts(commands);
            all.push_back(Send2(99).text);
            EXPECT_EQ(ByCall(m_server.taken), ByCall(all));
            // It went ahead of the acknowledgements and gones of the backlog.
            const auto at = std::find(m_server.taken.begin(), m_server.taken.end(), Send2(99).text);
            EXPECT_LT(at - m_server.taken.begin(), 15);
        } else {
            // A former run's commands go first, in their order, and the new come after them.
            Lines former(m_server.taken.begin(), m_server.taken.end() - 1);
            EXPECT_EQ(former, Texts(commands));
            EXPECT_EQ(m_server.taken.back(), Send2(99).text);
        }
    }
}

// A store that fails while commands wait there alone: they are read into memory first and
// all go out once.
TEST_F(OutboxTest, StoreThatFailsWithABacklogInItPagesTheBacklogFromMemory) {
    auto outbox = NewOutbox();
    outbox->SetMemoryWindow(3);
    m_server.failure = RPC_E_SERVER_UNAVAILABLE;
    for (int i = 1; i <= 10; ++i) outbox->Append(Send2(i));
    outbox->Pump();
    m_store.calls = 0;
    m_store.failFrom = 1;
    outbox->Append(SignCid(1));
    outbox->Pump();
    EXPECT_FALSE(outbox->GetState().storeFailure.empty());
    m_server.failure = S_OK;
    outbox->ServerBack();
    while (outbox->Pump()) {
    }
    Lines expected;
    for (int i = 1; i <= 10; ++i) expected.push_back(Send2(i).text);
    expected.push_back(SignCid(1).text);
    EXPECT_EQ(m_server.taken, expected);
    EXPECT_EQ(outbox->GetState().waiting, 0u);
}

TEST_F(OutboxTest, BeyondItsBoundsANewCommandIsRefusedByName) {
    struct Case {
        const char* name;
        size_t commands;
        size_t bytes;
    };
    const Case cases[] = {{"commands", 2, 1000}, {"bytes", 100, 2 * Send2(1).text.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        CPagerOutbox outbox(owner, m_server.Deliverer(), m_clock);
        outbox.SetLimits(c.commands, c.bytes);
        EXPECT_TRUE(outbox.Append(Send2(1)));
        EXPECT_TRUE(outbox.Append(Send2(2)));
        EXPECT_FALSE(outbox.Append(SignCid(3)));
        ASSERT_EQ(owner.Lines().size(), 1u);
        EXPECT_NE(owner.Lines()[0].find("refused: Morlec: OnAlarmSigned ID=:3"), std::string::npos);
        EXPECT_EQ(outbox.GetState().waiting, 2u);
    }
}

TEST_F(OutboxTest, ConnectionLostBeforeTheAnswerIsCountedAsAPossibleDouble) {
    auto outbox = NewOutbox(false);
    m_server.failure = RPC_E_DISCONNECTED;
    m_server.failsAfterHandOver = true;
    outbox->Append(Send2(5));
    outbox->Pump();
    m_server.failure = S_OK;
    outbox->ServerBack();
    outbox->Pump();
    EXPECT_EQ(outbox->PossibleDoubles(), 1u);
    bool named = false;
    for (const std::string& line : m_owner.Lines()) {
        named = named || line.find("SendAlarmMessage ID=:5 sent again") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

}  // namespace
