#include <chrono>
#include <condition_variable>
#include <cstdint>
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
#include "platform/fs/memoryfs.h"
#include "tests/support/fakepagerlinks.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kJournal = "/prog/Plant.outbox";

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

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_files.MakeFolder("/prog"), 0);
        m_clock.Set(m_now);
    }

    void Advance(uint32_t ms) {
        m_now += ms;
        m_clock.Set(m_now);
    }
    std::unique_ptr<CPagerOutbox> NewOutbox(bool journal = true) {
        auto outbox =
            std::make_unique<CPagerOutbox>(m_owner, m_server.Deliverer(), m_clock, m_files);
        if (journal) outbox->OpenJournal(kJournal);
        return outbox;
    }

    CFakeClock m_clock;
    FsMemoryBackend m_files;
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
    m_server.refusedText = SignCid(4).text;
    outbox->Append(SignCid(4));
    outbox->Append(GoneCid(4));
    outbox->Pump();
    outbox->ServerBack();
    outbox->Pump();
    EXPECT_EQ(m_server.taken, (Lines{SignCid(4).text, GoneCid(4).text}));
    EXPECT_EQ(m_owner.Lines(), Lines{"Morlec: OnAlarmSigned: ERROR: refused, ID=:4\n"});
    EXPECT_EQ(outbox->GetState().waiting, 0u);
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
                                                                m_clock, m_files, *c.delays)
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
// meanwhile, which no round has taken yet, are in the journal once Join returned.
TEST_F(OutboxTest, CommandsAppendedDuringTheLastDeliveryAreInTheJournalAfterJoin) {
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
        m_clock, m_files);
    outbox->OpenJournal(kJournal);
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

// A project change moves the journal: the new project's file gets what waits, after the
// commands a former run of that project left, and the old file goes.
TEST_F(OutboxTest, JournalMovesWithTheProject) {
    const char* const other = "/prog/Linie2.outbox";
    m_server.failure = RPC_E_SERVER_UNAVAILABLE;
    {
        auto former =
            std::make_unique<CPagerOutbox>(m_owner, m_server.Deliverer(), m_clock, m_files);
        former->OpenJournal(other);
        former->Append(GoneCid(5));
        former->Pump();
    }
    auto outbox = NewOutbox();
    outbox->Append(Send2(1));
    outbox->Append(SignCid(1));
    outbox->Pump();
    outbox->MoveJournal(other);
    EXPECT_FALSE(m_files.ReadFile(kJournal).has_value());
    EXPECT_EQ(outbox->GetState().waiting, 3u);
    EXPECT_EQ(m_owner.Lines().back(),
              "Morlec: Outbox: journal moved to /prog/Linie2.outbox, 3 commands waiting\n");
    {
        FakePagerLinks owner;
        CPagerOutbox reopened(owner, m_server.Deliverer(), m_clock, m_files);
        reopened.OpenJournal(other);
        EXPECT_EQ(reopened.GetState().waiting, 3u);
    }
    m_server.failure = S_OK;
    outbox->Pump();
    EXPECT_EQ(m_server.taken, (Lines{GoneCid(5).text, Send2(1).text, SignCid(1).text}));
}

TEST_F(OutboxTest, DamagedEndOfTheJournalIsCutWithALine) {
    {
        auto outbox = NewOutbox();
        m_server.failure = RPC_E_SERVER_UNAVAILABLE;
        outbox->Append(Send2(1));
        outbox->Append(Send2(2));
        outbox->Append(Send2(3));
        outbox->Pump();
    }
    struct Case {
        const char* name;
        size_t cut;       // bytes taken off the end
        bool flipInLast;  // a byte of the last record changed instead
    };
    const Case cases[] = {{"record written in part", 5, false},
                          {"header written in part", 0, false},
                          {"checksum does not match", 0, true}};
    const std::string whole = *m_files.ReadFile(kJournal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = whole;
        if (c.flipInLast) {
            bytes[bytes.size() - 3] ^= 0x20;
        } else if (c.cut > 0) {
            bytes.resize(bytes.size() - c.cut);
        } else {
            bytes += std::string("\x10\x00\x00", 3);
        }
        ASSERT_EQ(m_files.WriteFile(kJournal, bytes), 0);
        FakePagerLinks owner;
        CPagerOutbox outbox(owner, m_server.Deliverer(), m_clock, m_files);
        outbox.OpenJournal(kJournal);
        const size_t expected = c.cut > 0 || c.flipInLast ? 2 : 3;
        EXPECT_EQ(outbox.GetState().waiting, expected);
        ASSERT_FALSE(owner.Lines().empty());
        EXPECT_EQ(owner.Lines()[0].rfind(
                      "Morlec: Outbox: journal /prog/Plant.outbox: damaged end of ", 0),
                  0u);
        // The file was started again without the damage.
        FakePagerLinks again;
        CPagerOutbox next(again, m_server.Deliverer(), m_clock, m_files);
        next.OpenJournal(kJournal);
        EXPECT_EQ(next.GetState().waiting, expected);
        EXPECT_EQ(again.Lines(),
                  Lines{UtilsFormatText("Morlec: Outbox: %zu commands of the last run waiting\n",
                                        expected)});
    }
}

TEST_F(OutboxTest, FullDiskKeepsTheCommandsInMemoryAndSaysSoOnce) {
    auto outbox = NewOutbox();
    m_files.SetSpace(40);
    m_server.failure = RPC_E_SERVER_UNAVAILABLE;
    for (int i = 1; i <= 5; ++i) {
        outbox->Append(Send2(i));
        outbox->Pump();
    }
    EXPECT_EQ(outbox->GetState().waiting, 5u);
    size_t full = 0;
    for (const std::string& line : m_owner.Lines()) {
        if (line.find("cannot be written") != std::string::npos) ++full;
    }
    EXPECT_EQ(full, 1u);
    m_files.SetSpace({});
    m_server.failure = S_OK;
    outbox->ServerBack();
    outbox->Pump();
    EXPECT_EQ(m_server.taken.size(), 5u);
    // Once drained the journal is written again.
    EXPECT_EQ(m_owner.Lines().back(), "Morlec: Outbox: journal /prog/Plant.outbox written again\n");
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
        CPagerOutbox outbox(owner, m_server.Deliverer(), m_clock, m_files);
        outbox.SetLimits(c.commands, c.bytes);
        EXPECT_TRUE(outbox.Append(Send2(1)));
        EXPECT_TRUE(outbox.Append(Send2(2)));
        EXPECT_FALSE(outbox.Append(SignCid(3)));
        ASSERT_EQ(owner.Lines().size(), 1u);
        EXPECT_NE(owner.Lines()[0].find("refused: Morlec: OnAlarmSigned ID=:3"), std::string::npos);
        EXPECT_EQ(outbox.GetState().waiting, 2u);
    }
}

// One data sync for what the sender takes at once, and one when it goes idle for the
// finished ones.
TEST_F(OutboxTest, OneSyncPerBatch) {
    auto outbox = NewOutbox();
    const int before = m_files.SyncCount();
    for (int i = 0; i < 50; ++i) outbox->Append(Send2(i));
    outbox->Pump();
    EXPECT_EQ(m_server.taken.size(), 50u);
    EXPECT_EQ(m_files.SyncCount() - before, 2);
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
