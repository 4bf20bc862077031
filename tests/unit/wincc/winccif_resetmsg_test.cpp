#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recordinglink.h"
#include "wincc/winccstates.h"

namespace {

class Acknowledge : public testing::Test {
protected:
    void SetUp() override {
        RunAndConnect(m_backend, m_link);
        ASSERT_TRUE(Import(m_link));
        m_backend.Engine().Raise(1);
        ASSERT_TRUE(m_backend.WaitIdle());
        m_link.TakeLog();
    }
    void TearDown() override {
        m_link.Connection().Disconnect();
        m_backend.WaitIdle();
    }

    OdkInProcess m_backend;
    RecordingLink m_link{&m_backend};
};

TEST_F(Acknowledge, ByNumberMarksTheRecordSoTheStationsQuitIsNoChange) {
    bool found = false;
    EXPECT_TRUE(m_link.ResetMsgByNumber(1, &found));
    EXPECT_TRUE(found);
    const std::vector<wsim::SimAck> journal = m_backend.Engine().Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].number, 1u);
    EXPECT_EQ(journal[0].serviceId, m_link.Connection().GetServiceId());

    ASSERT_TRUE(m_backend.WaitIdle());  // the station's state-3 notification
    EXPECT_EQ(m_link.TakeLog(),
              std::vector<std::string>{"CWinCCInterface::MsgNotification: Keine Status\xe4nderung "
                                       "- Ereignis wird ignoriert\n"});
    // A later acknowledgement by another way is a change.
    m_backend.Engine().Acknowledge(1, 16);
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_EQ(m_link.Log(), std::vector<std::string>{"OnAlarmSigned #1 16"});
}

TEST_F(Acknowledge, RecordFormMarksTheGivenRecord) {
    CWinCCAlarm record = *m_link.Catalogue().GetAlarmsCopy().Find(2);
    EXPECT_TRUE(m_link.ResetMsg(record));
    EXPECT_EQ(record.m_dwState, kMsgStateQuit);
    EXPECT_EQ(m_backend.Engine().Journal().at(0).number, 2u);
}

TEST_F(Acknowledge, UnknownNumberIsNotFoundAndNotAsked) {
    bool found = true;
    EXPECT_FALSE(m_link.ResetMsgByNumber(42, &found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(m_backend.Engine().Journal().empty());
}

TEST_F(Acknowledge, WithoutServiceNothingChanges) {
    m_link.Connection().Disconnect();
    CWinCCAlarm record = *m_link.Catalogue().GetAlarmsCopy().Find(1);
    EXPECT_FALSE(m_link.ResetMsg(record));
    EXPECT_EQ(record.m_dwState, kMsgStateCome);
    bool found = false;
    EXPECT_FALSE(m_link.ResetMsgByNumber(1, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().Find(1)->m_dwState, kMsgStateCome);
    EXPECT_TRUE(m_backend.Engine().Journal().empty());
}

TEST_F(Acknowledge, RefusedRequestStillMarksTheRecord) {
    m_backend.Engine().InjectFailure(wsim::SimCall::MSRTResetMsg,
                                     wsim::SimFailure{0x2005, true, false});
    EXPECT_FALSE(m_link.ResetMsgByNumber(1, nullptr));
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().Find(1)->m_dwState, kMsgStateQuit);
    EXPECT_EQ(m_link.Connection().GetLastError().dwError1, 0x2005u);
}

}  // namespace
