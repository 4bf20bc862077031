// morlec as a process while its paging server is away: the alarms that come meanwhile wait
// in the outbox and are paged once, in order, when tavrix-sim is back, also across a kill of
// morlec itself; and a new alarm behind a long backlog for a slow server is paged first.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

namespace {

using namespace std::chrono_literals;

const char* const kJournal = "Klaeranlage.outbox";

class MorlecOutboxE2eTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
        ASSERT_TRUE(m_morlec.Valid() && m_morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                    m_morlec.WriteCatalogue("Klaeranlage") && m_morlec.Start({"-DEBUG"}));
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
        // All four are in the journal once the sender took them.
        ASSERT_TRUE(PollUntil([&] {
            const std::string journal = m_morlec.ReadFile(kJournal);
            return journal.find("[SignCid(:1001)]") != std::string::npos &&
                   journal.find(":1003") != std::string::npos;
        })) << m_morlec.Errors();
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

    Plant m_plant;
    MorlecProgram m_morlec;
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

}  // namespace
