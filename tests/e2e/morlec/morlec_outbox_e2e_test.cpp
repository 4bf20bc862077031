// morlec as a process while its paging server is away: the alarms that come meanwhile wait
// in the outbox and are paged once, in order, when tavrix-sim is back, also across a kill of
// morlec itself; and a new alarm behind a long backlog for a slow server is paged first.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/posixfs.h"
#include "store/stationstore.h"
#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

namespace {

using namespace std::chrono_literals;

class MorlecOutboxE2eTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
        ASSERT_TRUE(m_morlec.Valid() && m_morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                    m_morlec.WriteCatalogue("Klaeranlage") && m_morlec.Start(m_args));
        ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << m_morlec.Errors();
    }

    // tavrix-sim goes away; the alarms come while it is away; the outbox says it waits.
    void AlarmsWhileTavrixIsAway() {
        m_plant.TavrixProcess().Terminate();
        for (const char* number : {"1001", "1002", "1003"}) {
            ASSERT_TRUE(m_plant.WinCC({"raise", number}));
        }
        ASSERT_TRUE(m_plant.WinCC({"ack", "1001"}));
        ASSERT_TRUE(m_plant.WaitVesk("Morlec: Outbox: Tavrix not reached")) << m_plant.Report();
        // All four are in the store once they were decided.
        ASSERT_TRUE(PollUntil([&] {
            const std::string stored = StoredCommands();
            return stored.find("[SignCid(:1001)]") != std::string::npos &&
                   stored.find(":1003") != std::string::npos;
        })) << m_morlec.Errors();
    }

    // The waiting commands of the station's store, read beside the running program as
    // sqlite3 would.
    std::string StoredCommands() {
        CPosixFs files;
        std::unique_ptr<CStationStore> store;
        if (!CStationStore::Open(files, m_morlec.File("morlec.db"), "", store).usable) return {};
        std::vector<StoredCommand> waiting;
        if (!store->ReadWaiting(0, 100, waiting).ok) return {};
        std::string texts;
        for (const StoredCommand& command : waiting) texts += command.text + "\n";
        return texts;
    }

    // Each of the four once, in the order they came; nothing refused.
    void ExpectPagedOnceInOrder() {
        ASSERT_TRUE(m_plant.WaitTavrix("ACCEPT [SignCid(:1001)]\n", 20s)) << m_plant.Report();
        ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"), 20s)) << m_plant.Report();
        const std::string journal = m_plant.TavrixJournal();
        const std::string lines[] = {CallEnd(":1001"), CallEnd(":1002"), CallEnd(":1003")};
        size_t at = 0;
        for (const std::string& line : lines) {
            EXPECT_EQ(CountOf(journal, line), 1u) << line << "\n" << journal;
            const size_t found = journal.find(line);
            EXPECT_GE(found, at) << line << "\n" << journal;
            at = found;
        }
        EXPECT_EQ(CountOf(journal, "[SignCid(:1001)]"), 1u) << journal;
        EXPECT_GT(journal.find("[SignCid(:1001)]"), journal.find(CallEnd(":1001"))) << journal;
        EXPECT_EQ(CountOf(journal, "REJECT"), 0u) << journal;
    }

    std::vector<std::string> m_args{"-DEBUG"};
    Plant m_plant;
    MorlecProgram m_morlec;
};

// Diagnostics off, as on a station without anyone at it: each diagnostics line is a call to
// the trace viewer, which would set the pace of the handlers instead of the outbox.
class MorlecOutboxQuietE2eTest : public MorlecOutboxE2eTest {
protected:
    MorlecOutboxQuietE2eTest() { m_args.clear(); }
};

TEST_F(MorlecOutboxE2eTest, AlarmsWhileTavrixIsDownArePagedOnceInOrderWhenItIsBack) {
    AlarmsWhileTavrixIsAway();
    ASSERT_TRUE(m_plant.StartTavrix()) << m_plant.Report();
    ExpectPagedOnceInOrder();
    EXPECT_TRUE(m_plant.WaitVesk("Morlec: Outbox: drained, 4 commands sent"))
        << m_plant.VeskOutput();
    EXPECT_TRUE(StillRuns(m_morlec.Process()));
}

TEST_F(MorlecOutboxE2eTest, KilledWhileCommandsWaitPagesThemAtTheNextStart) {
    AlarmsWhileTavrixIsAway();
    m_morlec.Process().Kill();
    ASSERT_TRUE(m_plant.StartTavrix()) << m_plant.Report();
    ASSERT_TRUE(m_morlec.Start({"-DEBUG"})) << m_morlec.Errors();
    ExpectPagedOnceInOrder();
    EXPECT_TRUE(m_plant.WaitVesk("Morlec: Outbox: 4 commands of the last run waiting"))
        << m_plant.VeskOutput();
}

// 20,000 changes of one message wait for a server that answers each command 5 ms late (a
// backlog of well over a minute): a new alarm of another message goes ahead of it.
TEST_F(MorlecOutboxQuietE2eTest, NewAlarmBehindALongBacklogForASlowServerIsPagedWithinSeconds) {
    ASSERT_TRUE(m_plant.Tavrix({"slow", "5"}));
    ASSERT_TRUE(m_plant.WinCC({"storm", "20000", "--number", "1001"}));
    ASSERT_TRUE(PollUntil([&] { return CountOf(m_plant.TavrixJournal(), CallEnd(":1001")) >= 20; }))
        << m_plant.Report();
    const auto raised = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"), 5s))
        << "sent of the storm " << CountOf(m_plant.TavrixJournal(), CallEnd(":1001")) << "\n"
        << m_morlec.Errors();
    const auto took = std::chrono::steady_clock::now() - raised;
    EXPECT_LT(took, 5s);
    RecordProperty(
        "paged_after_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // The backlog was still there: most of the storm's pages had not gone out yet.
    EXPECT_LT(CountOf(m_plant.TavrixJournal(), CallEnd(":1001")), 5000u);
    ASSERT_TRUE(m_plant.Tavrix({"slow", "0"}));
}

}  // namespace
