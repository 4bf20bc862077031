/*
 * Runs the pager's forwarder, outbox and event sink against a real tavrix-sim process and checks
 * both directions. Alarm records go through the forwarder into the outbox, and the resulting
 * commands are read back from the simulator's journal. Acknowledgements given with its control
 * command return through the sink as resets at the owner. The fixture keeps the outbox running for
 * the whole test, while the tests themselves decide whether an object is kept and the sink
 * connected.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pager/alarmforwarder.h"
#include "pager/targetlist.h"
#include "pager/tavrixevsink.h"
#include "platform/tavrix/tavrix.h"
#include "tests/e2e/pager/pagerplant.h"
#include "tests/support/tempfolder.h"

namespace {

using Lines = std::vector<std::string>;

class PagerE2eTest : public PagerPlantTest {
protected:
    PagerE2eTest() : PagerPlantTest("morlec-pager-e2e") {}

    void SetUp() override {
        PagerPlantTest::SetUp();
        // This text goes before the alarm's own with a space between: "Kessel 1 Druck" is sent as
        // "KOMMT Kessel 1 Druck".
        m_owner.Change([](PagerSnapshot& s) { s.m_strTxtComming = "KOMMT"; });
        m_owner.Outbox().Start();
    }
    // The order matters: the outbox has ended and the sink has left before the base class releases
    // the kept object and terminates the simulator. Exit also runs in tests that never called
    // Init.
    void TearDown() override {
        m_owner.Outbox().Stop();
        m_owner.Outbox().Join();
        m_sink->Exit();
        PagerPlantTest::TearDown();
    }

    // The kept object of the main window, created as the window does at its start.
    void KeepTavrix() {
        ComPtr<IUnknown> tavrix;
        ASSERT_EQ(
            CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_IUnknown, tavrix.ReceiveVoid()),
            S_OK);
        m_owner.SetTavrix(tavrix);
    }

    // Holds on to parts of m_owner, which as a base class member is built earlier and destroyed
    // later.
    CAlarmForwarder m_forwarder{m_owner.Settings(), m_owner, m_owner.Outbox(), m_owner.Recorder()};
    ComPtr<CTavrixEvSink> m_sink = CTavrixEvSink::Create();
};

TEST_F(PagerE2eTest, ComeEventIsCalledAndItsAcknowledgementReachesWinCC) {
    KeepTavrix();
    ASSERT_TRUE(m_sink->Init(&m_owner.Links()));

    m_forwarder.OnAlarmNew(m_alarm);
    // The outbox sends in its own time, so the journal is polled. The wait also makes sure that
    // the server knows the call before it is acknowledged below.
    EXPECT_TRUE(JournalHas(
        R"(ACCEPT [send2("Meier","KOMMT Kessel 1 Druck","",0,"Morlec","Anlage_SRV1:1042",)])"));

    EXPECT_EQ(Ctl({"ack", "Anlage_SRV1:1042", "Meier"}), 0);
    EXPECT_TRUE(PollUntil([&] { return !m_owner.Resets().empty(); }));
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{1042});
}

TEST_F(PagerE2eTest, HostileTextsAndIdsCrossTheServerIntact) {
    // Every text and the call id carry what could end a field or start a command.
    const std::string serverName = R"(An"l\a(g)e,[1]_SRV1)";
    m_owner.Change([&](PagerSnapshot& s) { s.m_strServerName = serverName; });
    m_alarm.m_strText = R"(Druck "hoch" C:\Anlage )] [exit()])";
    m_alarm.m_strTarget = R"(Mei"er\)";
    KeepTavrix();
    ASSERT_TRUE(m_sink->Init(&m_owner.Links()));

    m_forwarder.OnAlarmNew(m_alarm);
    m_forwarder.OnAlarmSigned(m_alarm);
    // Inside quoted fields just quotes and backslashes are escaped. SignCid takes its id unquoted,
    // so there parentheses, brackets and commas get a backslash too.
    EXPECT_TRUE(JournalHas(
        R"(ACCEPT [send2("Mei\"er\\","KOMMT Druck \"hoch\" C:\\Anlage )] [exit()]","",0,"Morlec","An\"l\\a(g)e,[1]_SRV1:1042",)])"));
    EXPECT_TRUE(JournalHas(R"(ACCEPT [SignCid(An\"l\\a\(g\)e\,\[1\]_SRV1:1042)])"));
    EXPECT_EQ(ReadWholeFile(m_journal).find("REJECT"), std::string::npos);
    EXPECT_TRUE(m_sim.Running());

    // A second call for the same id, acknowledged: the event carries the escaped id back.
    m_forwarder.OnAlarmNew(m_alarm);
    // The second send2 writes the same journal line as the first, so the journal cannot tell when
    // it has arrived; the acknowledgement is repeated until the server takes it.
    ASSERT_TRUE(PollUntil([&] {
        return Ctl({"ack", serverName + ":1042", R"(Mei"er\)", R"(x","y)"}) == 0;
    }));
    EXPECT_TRUE(PollUntil([&] { return !m_owner.Resets().empty(); }));
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{1042});
}

TEST_F(PagerE2eTest, AlarmsWhileTheServerIsDownArePagedOnceInOrderWhenItIsBack) {
    m_sim.Terminate();
    const int numbers[] = {1042, 1043, 1044};
    for (const int number : numbers) {
        m_alarm.SetNumber(number);
        m_forwarder.OnAlarmNew(m_alarm);
    }
    const auto hasLine = [&](const std::string& line) {
        const Lines lines = m_owner.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Waits for a failed attempt, so that the server does not come back before the outbox has
    // noticed its absence.
    ASSERT_TRUE(PollUntil([&] { return m_owner.Outbox().GetState().unreachable; }));
    EXPECT_TRUE(hasLine("Morlec: SendAlarmMessage: COM error 80080005\n"));

    ASSERT_TRUE(StartSim());
    m_owner.Outbox().ServerBack();
    ASSERT_TRUE(m_owner.Outbox().WaitDrained(10000));
    const std::string journal = ReadWholeFile(m_journal);
    size_t at = 0;
    for (const int number : numbers) {
        const std::string line =
            "ACCEPT [send2(\"Meier\",\"KOMMT Kessel 1 Druck\",\"\",0,\"Morlec\","
            "\"Anlage_SRV1:" +
            std::to_string(number) + "\",)]\n";
        // Searching from the previous hit proves the order 1042, 1043, 1044; the search from found
        // + 1 shows that no second copy follows.
        const size_t found = journal.find(line, at);
        ASSERT_NE(found, std::string::npos) << number << "\n" << journal;
        EXPECT_EQ(journal.find(line, found + 1), std::string::npos) << number;
        at = found;
    }
    // The sender may try the first come before the forwarder appended the others, so the
    // line of the first failure counts the commands waiting then: one to three.
    const auto waitingReported = [&] {
        for (const std::string& line : m_owner.Lines()) {
            if (line.rfind("Morlec: Outbox: Tavrix not reached, ", 0) == 0) return true;
        }
        return false;
    };
    // The closing line may come after the drain, hence the poll. waitingReported goes first
    // because it is true only when a line exists, which back() needs.
    EXPECT_TRUE(PollUntil([&] {
        return waitingReported() &&
               m_owner.Lines().back().rfind("Morlec: Outbox: drained, 3 commands sent", 0) == 0;
    })) << ::testing::PrintToString(m_owner.Lines());
}

TEST_F(PagerE2eTest, RecipientListFromTheExampleTable) {
    CStringArray targets{"alt"};
    // The simulator runs, but without a kept object the update fails and leaves the old entry
    // alone.
    EXPECT_FALSE(UpdateTargetList(m_owner.Links(), targets));
    EXPECT_EQ(targets, Lines{"alt"});

    KeepTavrix();
    EXPECT_TRUE(UpdateTargetList(m_owner.Links(), targets));
    // The table's names replace "alt" instead of joining it, and the umlaut is one Latin-1 byte.
    EXPECT_EQ(targets, (Lines{"Meier", "M\xFCller", "Team.Nord", "Schulz"}));

    // A server that went away leaves the list as it was.
    m_sim.Terminate();
    EXPECT_FALSE(UpdateTargetList(m_owner.Links(), targets));
    EXPECT_EQ(targets.size(), 4u);
    ASSERT_FALSE(m_owner.Lines().empty());
    EXPECT_EQ(m_owner.Lines().back(), "Morlec: UpdateTargetList: COM error 80010108\n");
}

}  // namespace
