// The test page: its call id, its way through the outbox and into the store, the refusals, and
// its acknowledgement, which the event sink records and never hands to WinCC.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pager/outbox.h"
#include "pager/servername.h"
#include "pager/tavrixevsink.h"
#include "pager/testcallid.h"
#include "pager/testpage.h"
#include "platform/tavrix/tavrix.h"
#include "store/pagelog.h"
#include "store/stationstore.h"
#include "tests/support/fakeclock.h"
#include "tests/support/fakepagerecorder.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/faketavrix.h"

namespace {

// In milliseconds. It becomes the first number of a test's call id; the second number counts the
// pages of one sender.
constexpr int64_t kAt = 1767225600000;  // 2026-01-01 00:00:00 UTC

TEST(TestCallIdTest, HasTheFormThatNoMessageCallIdTakes) {
    EXPECT_EQ(PagerTestCallId("Plant_SRV1", kAt, 3), "Plant_SRV1:test-1767225600000-3");
    // Without a server name the colon stays in front, so the server part is empty but still
    // present.
    EXPECT_EQ(PagerTestCallId("", kAt, 1), ":test-1767225600000-1");
    // A clock before 1970 puts no sign into the form.
    EXPECT_EQ(PagerTestCallId("S", -5, 1), "S:test-0-1");

    struct Case {
        const char* name;
        std::string callId;
        // The answer of PagerIsTestCallId, which compares the server part as well as the form.
        bool own;  // of the station "Plant_SRV1"
        // The answer of PagerIsAnyTestCallId, which accepts whatever server part stands before the
        // colon, an empty one included.
        bool any;
    };
    // Only the first row is the station's own. The next three have the right form but another
    // server part, where an empty name and different capitals count as different. From "a
    // message's" on the form itself is broken, so both answers are false: the mark has to be
    // followed by exactly two numbers with one hyphen between them and nothing after.
    const Case cases[] = {
        {"own", "Plant_SRV1:test-1767225600000-3", true, true},
        {"other station", "Plant_SRV2:test-1767225600000-3", false, true},
        {"local project's at a server", ":test-1-1", false, true},
        {"server part case-sensitive", "plant_srv1:test-1-1", false, true},
        {"a message's", "Plant_SRV1:1001", false, false},
        {"a negative message's", "Plant_SRV1:-2", false, false},
        {"mark alone", "Plant_SRV1:test-", false, false},
        {"one number", "Plant_SRV1:test-1", false, false},
        {"second number empty", "Plant_SRV1:test-1-", false, false},
        {"letters", "Plant_SRV1:test-a-1", false, false},
        {"trailing characters", "Plant_SRV1:test-1-1x", false, false},
        {"three numbers", "Plant_SRV1:test-1-1-1", false, false},
        {"mark in capitals", "Plant_SRV1:TEST-1-1", false, false},
        {"no colon", "test-1-1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PagerIsTestCallId("Plant_SRV1", c.callId), c.own);
        EXPECT_EQ(PagerIsAnyTestCallId(c.callId), c.any);
    }

    // The message path writes the number after the colon; none of its ids is a test's, and
    // the test's part never reads as a message's number.
    for (int32_t number : {INT32_MIN, -1, 0, 1, 1001, INT32_MAX}) {
        SCOPED_TRACE(number);
        // The negative numbers matter here, since they bring a hyphen into the id: -1 becomes
        // "Plant_SRV1:-1", which still lacks the mark.
        EXPECT_FALSE(PagerIsAnyTestCallId(PagerClientCallId("Plant_SRV1", number)));
    }
    // Only the part after the colon is passed, and only the yes or no is wanted, hence the null
    // pointer.
    EXPECT_FALSE(PagerCallIdNumber("test-1767225600000-3", nullptr));
}

class TestPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFakeTavrix(m_server);
        m_owner.Change([](PagerSnapshot& s) {
            s.m_strServerName = "Plant_SRV1";
            // Unescaped this is a network path with two leading backslashes. It has to come back
            // unchanged in the page's row.
            s.m_strProject = "\\\\SRV1\\Anlage\\Anlage.mcp";
            s.m_nState = kRedundancyMaster;
            s.m_bSignTavrixToCC = true;
        });
    }
    void TearDown() override { ComUnregisterClass(CLSID_Tavrix); }

    // The time is the same for each call, so only the counter kept in m_sender tells the ids of
    // two pages apart.
    TestPageResult Send(const std::string& recipient = "Meier",
                        const std::string& text = "Testruf von leit1") {
        return m_sender.Send(m_owner.GetPagerSnapshot(), recipient, text, kAt);
    }

    std::shared_ptr<FakeTavrixServer> m_server = std::make_shared<FakeTavrixServer>();
    FakePagerLinks m_owner;
    // Uses the owner's outbox and recorder, so m_owner has to be declared before it.
    CTestPageSender m_sender{m_owner.Outbox(), m_owner.Recorder()};
};

TEST_F(TestPageTest, GoesThroughTheOutboxAndEveryRowIsMarkedAsATest) {
    const TestPageResult result = Send();
    ASSERT_EQ(result.refusal, TestPageRefusal::kNone);
    // The counter starts at 1, not 0.
    EXPECT_EQ(result.callId, "Plant_SRV1:test-1767225600000-1");
    // It waits in the outbox as any page, until the sender delivers it.
    ASSERT_EQ(m_owner.Outbox().Waiting(10).size(), 1u);
    EXPECT_TRUE(m_server->Commands().empty());
    // The outbox's own threads are not started here. Pump does the rounds on the test's thread
    // until nothing is left to do, which keeps the order of the steps fixed.
    while (m_owner.Outbox().Pump()) {
    }
    ASSERT_EQ(m_server->Commands().size(), 1u);
    const ParsedCommand sent = ParseTavrixCommand(m_server->Commands()[0]);
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.name, "send2");
    // Stops here when fields are missing, because index 5 is read below.
    ASSERT_GE(sent.fields.size(), 6u);
    EXPECT_EQ(sent.fields[0], "Meier");
    EXPECT_EQ(sent.fields[1], "Testruf von leit1");
    // The call id travels with the command, and a CallSigned event names the page by it later.
    EXPECT_EQ(sent.fields[5], result.callId);

    const std::vector<PageLogEntry> rows = m_owner.Recorder().Rows();
    // Also guarantees that there are two rows, the queued one first, before rows[0] is read below.
    ASSERT_EQ(m_owner.Recorder().Steps(),
              (std::vector<PageStep>{PageStep::kQueued, PageStep::kSent}));
    for (const PageLogEntry& row : rows) {
        EXPECT_TRUE(row.test);
        EXPECT_EQ(row.callId, result.callId);
        // A test names no message, so no message's story shows it.
        EXPECT_EQ(row.messageNumber, 0);
    }
    EXPECT_EQ(rows[0].recipient, "Meier");
    EXPECT_EQ(rows[0].text, "Testruf von leit1");
    EXPECT_EQ(rows[0].project, "\\\\SRV1\\Anlage\\Anlage.mcp");
    // The row carries the time given to Send, not one read from a clock.
    EXPECT_EQ(rows[0].at, kAt);

    // Each test page gets a call id of its own.
    EXPECT_EQ(Send().callId, "Plant_SRV1:test-1767225600000-2");
}

// Checks each reason to refuse on its own, and that a refused page leaves neither an entry in the
// outbox nor a call id.
TEST_F(TestPageTest, ANotActiveStationAndEmptyChoicesAreRefused) {
    struct Case {
        const char* name;
        int state;
        std::string recipient;
        std::string text;
        TestPageRefusal refusal;
    };
    // Standby, fault and undefined are the states that stop a page. A client and a station whose
    // state is not yet read may send. The rows with an empty recipient or text use Master, so that
    // only one reason can apply.
    const Case cases[] = {
        {"Master", kRedundancyMaster, "Meier", "t", TestPageRefusal::kNone},
        {"single station", kRedundancySingleStation, "Meier", "t", TestPageRefusal::kNone},
        {"client", kRedundancyClient, "Meier", "t", TestPageRefusal::kNone},
        {"state not yet read", kRedundancyNotRead, "Meier", "t", TestPageRefusal::kNone},
        {"Standby", kRedundancyStandby, "Meier", "t", TestPageRefusal::kNotActive},
        {"fault", kRedundancyFault, "Meier", "t", TestPageRefusal::kNotActive},
        {"undefined", kRedundancyUndefined, "Meier", "t", TestPageRefusal::kNotActive},
        {"no recipient", kRedundancyMaster, "", "t", TestPageRefusal::kNoRecipient},
        {"no text", kRedundancyMaster, "Meier", "", TestPageRefusal::kNoText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner and sender for each row, so that the number of waiting pages, 0 or 1,
        // belongs to this row alone.
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) { s.m_nState = c.state; });
        CTestPageSender sender(owner.Outbox(), owner.Recorder());
        const TestPageResult result =
            sender.Send(owner.GetPagerSnapshot(), c.recipient, c.text, kAt);
        EXPECT_EQ(result.refusal, c.refusal);
        // One flag drives both checks below: a page that was taken waits in the outbox and has a
        // call id, a refused one has neither.
        const bool queued = c.refusal == TestPageRefusal::kNone;
        EXPECT_EQ(owner.Outbox().Waiting(10).size(), queued ? 1u : 0u);
        EXPECT_EQ(result.callId.empty(), !queued);
        if (c.refusal == TestPageRefusal::kNotActive) {
            // The detail ends with the state's number, so the log shows which state stopped the
            // page.
            EXPECT_EQ(result.detail, "redundancy state " + std::to_string(c.state));
        }
    }
}

TEST_F(TestPageTest, AFullOutboxRefusesItAndTheLogSaysSo) {
    // With a first limit of 0 the very first page is refused, and the outbox need not be filled
    // beforehand.
    m_owner.Outbox().SetLimits(0, 1000);
    const TestPageResult result = Send();
    EXPECT_EQ(result.refusal, TestPageRefusal::kOutboxFull);
    // The caller gets no call id, because no page will ever be signed under it.
    EXPECT_TRUE(result.callId.empty());
    EXPECT_NE(result.detail.find("refused"), std::string::npos) << result.detail;
    const std::vector<PageLogEntry> rows = m_owner.Recorder().Rows();
    // The refusal is the only row. No queued row comes before it, since the page never entered the
    // outbox.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].step, PageStep::kNotForwarded);
    EXPECT_EQ(rows[0].reason, NotForwardedReason::kOutboxFull);
    EXPECT_TRUE(rows[0].test);
    EXPECT_EQ(rows[0].recipient, "Meier");
}

// With a store the page is committed there, with its row, before the sender sees it.
TEST_F(TestPageTest, IsCommittedToTheStoreWithItsRowMarkedAsATest) {
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::OpenMemory(store).usable);
    CFakeClock clock;
    FakePageRecorder recorder;
    // An outbox of the test's own, because it needs a store and a clock that stands under the
    // test's control. The fixture's owner only supplies the links and the settings.
    CPagerOutbox outbox(m_owner, PagerDeliverAlarmCommand, clock);
    // The store is opened before the page is sent, so the page takes the way through the store
    // from the start.
    outbox.OpenStore(*store);
    outbox.SetRecorder(recorder);
    CTestPageSender sender(outbox, recorder);
    const TestPageResult result = sender.Send(m_owner.GetPagerSnapshot(), "Meier", "Test", kAt);
    ASSERT_EQ(result.refusal, TestPageRefusal::kNone);
    // One round commits it; the delivery follows in the same round.
    outbox.Pump();
    std::vector<PageLogEntry> page;
    ASSERT_TRUE(store->Query({}, page).ok);
    // One row only: the store holds the queued step, and the sent step is found in the recorder
    // below.
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].step, PageStep::kQueued);
    EXPECT_TRUE(page[0].test);
    EXPECT_EQ(page[0].callId, result.callId);
    EXPECT_EQ(page[0].recipient, "Meier");
    while (outbox.Pump()) {
    }
    EXPECT_EQ(outbox.GetState().waiting, 0u);
    // Without a store the recorder gets both steps, as the first test of this fixture shows. Here
    // the queued row was written along with the page, so a second one in the recorder would log
    // the same step twice.
    ASSERT_EQ(recorder.Steps(), std::vector<PageStep>{PageStep::kSent});
    EXPECT_TRUE(recorder.Rows()[0].test);
    // Ended while the store, the clock and the recorder it works with still exist.
    outbox.Stop();
    outbox.Join();
}

// Its CallSigned is the test's acknowledgement, whatever the settings say about feedback to
// WinCC, and never reaches the acknowledgement keeper.
TEST(TestPageSignedTest, IsRecordedAsTheTestsAcknowledgementAndAcknowledgesNothing) {
    struct Case {
        const char* name;
        bool feedback;
        int state;
        bool owned;
    };
    // The rows vary what decides about feedback to WinCC: the setting, the redundancy state and
    // who runs the project. The expectations below are the same for each row, so none of the three
    // may influence a test's acknowledgement.
    const Case cases[] = {
        {"Master with feedback", true, kRedundancyMaster, true},
        {"feedback off", false, kRedundancyMaster, true},
        {"state not yet read", true, kRedundancyNotRead, true},
        {"Standby", true, kRedundancyStandby, true},
        {"project run by another instance", true, kRedundancyMaster, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s.m_strServerName = "Plant_SRV1";
            s.m_bSignTavrixToCC = c.feedback;
            s.m_nState = c.state;
            s.m_bProjectOwned = c.owned;
        });
        // Chosen to catch a wrong reading of the id: 1 is its last number and 1767225600 its time
        // in seconds. If either were taken for a message number, it would name a message that
        // exists.
        owner.SetCatalogue({1, 1767225600});
        ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
        sink->Init(&owner.Links());
        // Handed straight to the sink, so no server and no subscription is needed.
        sink->HandleEvent(R"([CallSigned("Meier.1","x","Plant_SRV1:test-1767225600000-1")])");
        // Holds even for Master with feedback on, where the call of an ordinary message would be
        // acknowledged.
        EXPECT_TRUE(owner.Resets().empty());
        EXPECT_TRUE(owner.OnceActive().empty());
        EXPECT_EQ(owner.Lines(),
                  std::vector<std::string>{"Morlec: Test page signed by Meier.1\r\n\t"
                                           "Plant_SRV1:test-1767225600000-1\n"});
        const std::vector<PageLogEntry> rows = owner.Recorder().Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].step, PageStep::kCallSigned);
        EXPECT_TRUE(rows[0].test);
        // The name is logged as the event gives it, with the ".1" behind it.
        EXPECT_EQ(rows[0].recipient, "Meier.1");
        EXPECT_EQ(rows[0].callId, "Plant_SRV1:test-1767225600000-1");
        EXPECT_EQ(rows[0].messageNumber, 0);
        EXPECT_EQ(rows[0].detail, "test page acknowledged");
        // The sink was given the links of this round's owner, so it has to let go before the owner
        // is destroyed at the end of the loop body.
        sink->Exit();
    }
}

// Another station's test page is no test of this one: it is told apart by the server part as
// every call of another station is, and acknowledges nothing either.
TEST(TestPageSignedTest, AnotherStationsTestPageIsACallOfAnotherStation) {
    FakePagerLinks owner;
    owner.Change([](PagerSnapshot& s) {
        // Feedback is on and the station is Master, so nothing but the foreign server part keeps
        // this call from counting here.
        s.m_strServerName = "Plant_SRV1";
        s.m_bSignTavrixToCC = true;
        s.m_nState = kRedundancyMaster;
    });
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
    sink->Init(&owner.Links());
    sink->HandleEvent(R"([CallSigned("Meier","x","Plant_SRV2:test-1-1")])");
    EXPECT_TRUE(owner.Resets().empty());
    // No line is written, unlike for the station's own test page, but the row below still records
    // that the event came.
    EXPECT_TRUE(owner.Lines().empty());
    const std::vector<PageLogEntry> rows = owner.Recorder().Rows();
    ASSERT_EQ(rows.size(), 1u);
    // False although the id has a test's form: the mark is set only for tests of this station.
    EXPECT_FALSE(rows[0].test);
    EXPECT_EQ(rows[0].detail, "call of another station");
    sink->Exit();
}

}  // namespace
