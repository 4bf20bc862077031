/*
 * Runs acknowledgements from the link against a simulated WinCC in the same process and checks
 * their effect in three places: the simulator's journal, the state of the catalogue record and the
 * log of handler calls. The fixture raises message 1 after the import and empties the log, so a
 * test starts from a record in state kMsgStateCome. Notifications arrive asynchronously, so the
 * backend must be idle before a test compares the log.
 */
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
        // Drops what the connect, the import and the raising logged, so that a test can compare
        // the whole log with just its own entries.
        m_link.TakeLog();
    }
    void TearDown() override {
        m_link.Connection().Disconnect();
        m_backend.WaitIdle();
    }

    OdkInProcess m_backend;
    // Built from m_backend and therefore declared after it: members are destroyed in reverse
    // order, so the link goes before the backend it refers to.
    RecordingLink m_link{m_backend};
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
    // The record already stands at quit, so the notification is logged as no change and
    // OnAlarmSigned is not called. Taking the log also leaves it empty for the comparison below.
    EXPECT_EQ(m_link.TakeLog(),
              std::vector<std::string>{"CWinCCInterface::MsgNotification: Keine Status\xe4nderung "
                                       "- Ereignis wird ignoriert\n"});
    // A later acknowledgement by another way is a change.
    m_backend.Engine().Acknowledge(1, 16);
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_EQ(m_link.Log(), std::vector<std::string>{"OnAlarmSigned #1 16"});
}

TEST_F(Acknowledge, RecordFormMarksTheGivenRecord) {
    // GetAlarmsCopy returns a temporary, so the record is copied out within the same statement; a
    // pointer from Find kept longer would dangle.
    CWinCCAlarm record = *m_link.Catalogue().GetAlarmsCopy().Find(2);
    EXPECT_TRUE(m_link.ResetMsg(record));
    EXPECT_EQ(record.m_dwState, kMsgStateQuit);
    EXPECT_EQ(m_backend.Engine().Journal().at(0).number, 2u);
}

TEST_F(Acknowledge, UnknownNumberIsNotFoundAndNotAsked) {
    // Starts as the opposite of the expected value, so the check proves that the call wrote it.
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
    // found reports the catalogue lookup alone: message 1 is there, although the acknowledgement
    // itself failed.
    EXPECT_TRUE(found);
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().Find(1)->m_dwState, kMsgStateCome);
    EXPECT_TRUE(m_backend.Engine().Journal().empty());
}

// Unlike the case without a service, where the record stays at kMsgStateCome, a request that WinCC
// turns down leaves the record at quit while the call returns false with the error code.
TEST_F(Acknowledge, RefusedRequestStillMarksTheRecord) {
    m_backend.Engine().InjectFailure(wsim::SimCall::kMSRTResetMsg,
                                     wsim::SimFailure{0x2005, true, false});
    CMN_ERROR error{};
    EXPECT_FALSE(m_link.ResetMsgByNumber(1, nullptr, &error));
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().Find(1)->m_dwState, kMsgStateQuit);
    EXPECT_EQ(error.dwError1, 0x2005u);
}

struct OutcomeCase {
    const char* name;
    int32_t number;
    uint32_t failure;  // first code of an injected MSRTResetMsg failure, 0 for none
    bool disconnected;
    WinCCAckResult result;
    // The first eight characters of the reason: the code in upper-case hex digits, 0x100A as
    // "0000100A", or empty when no reason is given.
    const char* reason;
};

class AckOutcome : public Acknowledge, public testing::WithParamInterface<OutcomeCase> {};

// A link that is down is told from WinCC's own refusal, which is final.
TEST_P(AckOutcome, TellsALinkThatIsDownFromARefusal) {
    if (GetParam().disconnected) m_link.Connection().Disconnect();
    // Injected after SetUp has connected and imported, so it is the acknowledgement that meets the
    // failure.
    if (GetParam().failure != 0) {
        m_backend.Engine().InjectFailure(wsim::SimCall::kMSRTResetMsg,
                                         wsim::SimFailure{GetParam().failure, true, false});
    }
    std::string reason;
    EXPECT_EQ(m_link.TryAcknowledge(GetParam().number, &reason), GetParam().result);
    EXPECT_EQ(reason.substr(0, 8), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Link, AckOutcome,
    testing::Values(
        OutcomeCase{"Taken", 1, 0, false, WinCCAckResult::kAcknowledged, ""},
        OutcomeCase{"NotInTheCatalogue", 42, 0, false, WinCCAckResult::kNotInCatalogue, ""},
        OutcomeCase{"NoMessageService", 1, 0, true, WinCCAckResult::kLinkDown, ""},
        OutcomeCase{"RuntimeNotReached", 1, 0x1001, false, WinCCAckResult::kLinkDown, "00001001"},
        OutcomeCase{"ServiceUnknownToANewRuntime", 1, 0x1005, false, WinCCAckResult::kLinkDown,
                    "00001005"},
        OutcomeCase{"NoAnswerInTime", 1, 0x100A, false, WinCCAckResult::kLinkDown, "0000100A"},
        OutcomeCase{"MessageTheRuntimeLacks", 1, 0x1006, false, WinCCAckResult::kRefused,
                    "00001006"},
        OutcomeCase{"OtherError", 1, 0x2005, false, WinCCAckResult::kRefused, "00002005"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Once Stop has begun the link takes no new work: a notification or a deactivation of the
// data manager reaches no handler, an acknowledgement finds the link down without asking
// WinCC, and no message service starts.
TEST_F(Acknowledge, AStoppedLinkTakesNoNewWork) {
    m_link.m_diagnostics = true;
    m_link.Stop();
    m_link.Join();
    // Both events are sent after Join. Waiting for idle lets them run their course, else the empty
    // log below would prove nothing.
    m_backend.Engine().Clear(1);
    m_backend.Engine().DmNotify(kOdkDmNotifyDeactivate);
    ASSERT_TRUE(m_backend.WaitIdle());
    std::string reason;
    EXPECT_EQ(m_link.TryAcknowledge(1, &reason), WinCCAckResult::kLinkDown);
    bool found = false;
    EXPECT_FALSE(m_link.ResetMsgByNumber(1, &found));
    EXPECT_TRUE(found);
    CWinCCAlarm record = *m_link.Catalogue().GetAlarmsCopy().Find(1);
    EXPECT_FALSE(m_link.ResetMsg(record));
    EXPECT_EQ(record.m_dwState, kMsgStateCome);
    EXPECT_FALSE(m_link.Connection().Connect(""));
    std::string path;
    EXPECT_FALSE(m_link.Connection().GetRuntimeProject(path));
    EXPECT_TRUE(m_link.Log().empty());
    EXPECT_TRUE(m_backend.Engine().Journal().empty());
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().Find(1)->m_dwState, kMsgStateCome);
}
