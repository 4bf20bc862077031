// The pager against tavrix-sim processes that end and start again, and against texts and
// call ids the server would refuse as they are.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pager/alarmforwarder.h"
#include "pager/targetlist.h"
#include "pager/tavrixevsink.h"
#include "pager/tavrixrenewal.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/tavrixclass.h"
#include "tests/e2e/pager/pagerplant.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

namespace {

using Lines = std::vector<std::string>;

constexpr unsigned kDefaultTimeoutMs = 5000;

class PagerRestartE2eTest : public PagerPlantTest {
protected:
    PagerRestartE2eTest() : PagerPlantTest("morlec-pager-restart") {}

    void SetUp() override {
        PagerPlantTest::SetUp();
        m_owner.Outbox().Start();
    }
    void TearDown() override {
        m_owner.Outbox().Stop();
        m_owner.Outbox().Join();
        TavrixSetTimeout(kDefaultTimeoutMs);
        if (m_sink) m_sink->Exit();
        m_owner.SetTavrix({});
        m_sink.Reset();
        PagerPlantTest::TearDown();
    }

    // The start of the main window: kept object, recipient list, sink.
    void Open() {
        ASSERT_TRUE(PagerKeepObject(m_owner.Links(), m_list, nullptr));
        m_sink = CTavrixEvSink::Create();
        ASSERT_TRUE(m_sink->Init(&m_owner.Links()));
    }
    size_t RenewalLines() const {
        size_t count = 0;
        for (const std::string& line : m_owner.Lines()) {
            if (line.rfind("Morlec: Tavrix-Verbindung", 0) == 0) ++count;
        }
        return count;
    }

    CStringArray m_list;
    CAlarmForwarder m_forwarder{m_owner.Settings(), m_owner, m_owner.Outbox(), m_owner.Recorder()};
    ComPtr<CTavrixEvSink> m_sink;
    CTavrixRenewal m_renewal{m_owner.Links()};
};

const char* const kSend2 =
    R"(ACCEPT [send2("Meier","Kessel 1 Druck","",0,"Morlec","Anlage_SRV1:1042",)])";

TEST_F(PagerRestartE2eTest, AcknowledgementAfterAKilledServerStartedAgainReachesTheOwner) {
    Open();
    ASSERT_EQ(m_list.size(), 4u);
    m_forwarder.OnAlarmNew(m_alarm);
    ASSERT_TRUE(JournalHas(kSend2));
    EXPECT_FALSE(m_renewal.Supervise(m_sink, m_list));

    m_sim.Kill();
    ASSERT_TRUE(StartSim());
    m_list.clear();
    // The supervision's ticks, faster: the kept object shows that its server went away as
    // soon as the subscription's connection has ended.
    ASSERT_TRUE(PollUntil([&] {
        m_renewal.Supervise(m_sink, m_list);
        return RenewalLines() > 0 && !m_renewal.NeedsRenewal(m_sink);
    }));
    EXPECT_EQ(RenewalLines(), 1u);
    EXPECT_EQ(m_list.size(), 4u);

    // The new server knows no call of the old one: the alarm comes again and is
    // acknowledged by a recipient.
    m_forwarder.OnAlarmNew(m_alarm);
    ASSERT_TRUE(PollUntil([&] { return Ctl({"ack", "Anlage_SRV1:1042", "Meier"}) == 0; }));
    EXPECT_TRUE(PollUntil([&] { return !m_owner.Resets().empty(); }));
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{1042});
    EXPECT_FALSE(m_renewal.Supervise(m_sink, m_list));
    EXPECT_EQ(RenewalLines(), 1u);
}

TEST_F(PagerRestartE2eTest, KeptObjectGivenUpAfterALateAnswerIsMadeAgain) {
    Open();
    // An answer that comes too late leaves the object's command connection given up.
    TavrixSetTimeout(300);
    ASSERT_EQ(Ctl({"slow", "1500"}), 0);
    EXPECT_FALSE(UpdateTargetList(m_owner.Links(), m_list));
    ASSERT_EQ(Ctl({"slow", "0"}), 0);
    TavrixSetTimeout(kDefaultTimeoutMs);
    EXPECT_TRUE(m_renewal.NeedsRenewal(m_sink));

    m_list.clear();
    EXPECT_TRUE(m_renewal.Supervise(m_sink, m_list));
    EXPECT_EQ(RenewalLines(), 1u);
    EXPECT_EQ(m_list.size(), 4u);
    m_forwarder.OnAlarmNew(m_alarm);
    ASSERT_TRUE(PollUntil([&] { return Ctl({"ack", "Anlage_SRV1:1042", "Meier"}) == 0; }));
    EXPECT_TRUE(PollUntil([&] { return !m_owner.Resets().empty(); }));
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{1042});
}

TEST_F(PagerRestartE2eTest, CallOfAnIdWithLineEndAndTabIsClosedByItsId) {
    m_owner.Change([](PagerSnapshot& s) { s.m_strServerName = "An\nla\tge"; });
    Open();
    m_forwarder.OnAlarmNew(m_alarm);
    m_forwarder.OnAlarmSigned(m_alarm);
    ASSERT_TRUE(JournalHas(R"(ACCEPT [SignCid(An\\x0Ala\\x09ge:1042)])"));
    std::string calls;
    ASSERT_EQ(Ctl({"calls"}, &calls), 0);
    EXPECT_NE(calls.find("\tacknowledged\t"), std::string::npos) << calls;
    EXPECT_EQ(ReadWholeFile(m_journal).find("REJECT"), std::string::npos);
    EXPECT_TRUE(m_owner.Lines().size() == 1u) << m_owner.Lines().back();
}

TEST_F(PagerRestartE2eTest, TextsTheServerWouldRefuseStillPage) {
    Open();
    m_alarm.m_strText = "Kessel\x01 " + std::string(70000, 'x');
    m_forwarder.OnAlarmNew(m_alarm);
    ASSERT_TRUE(PollUntil([&] {
        return ReadWholeFile(m_journal).find(R"(ACCEPT [send2("Meier","Kessel  xxx)") !=
               std::string::npos;
    }));
    EXPECT_EQ(ReadWholeFile(m_journal).find("REJECT"), std::string::npos);
    // Only the MsgNew line: nothing was refused.
    EXPECT_EQ(m_owner.Lines().size(), 1u);

    // What the text cannot mend is refused and written with the server's answer.
    m_alarm.m_strText = "Kessel";
    m_alarm.m_strTarget =
        "Mei\x02"
        "er";
    m_forwarder.OnAlarmNew(m_alarm);
    ASSERT_TRUE(
        JournalHas("REJECT control character: [send2(\"Mei\\x02er\",\"Kessel\",\"\",0,"
                   "\"Morlec\",\"Anlage_SRV1:1042\",)]"));
    // Among the lines, whatever else a slow machine makes the pager say meanwhile.
    EXPECT_TRUE(PollUntil([&] {
        const std::vector<std::string> lines = m_owner.Lines();
        return std::find(lines.begin(), lines.end(),
                         "Morlec: SendAlarmMessage: ERROR: control character, "
                         "ID=Anlage_SRV1:1042\n") != lines.end();
    })) << m_owner.Lines().back();
}

}  // namespace
