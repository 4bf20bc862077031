// The test page dialog's model against a fake dialog, and the station's test page: the list
// it offers, the page it queues, and a Standby station that refuses it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/testpagemodel.h"
#include "store/pagelog.h"
#include "tests/support/faketavrix.h"
#include "tests/unit/station/stationfixture.h"
#include "wincc/winccstates.h"

namespace {

// The dialog as the model drives it: its controls' states, and the operator's hands.
class FakeTestPageView : public ITestPageView {
public:
    // Filling the list clears the choice, so a recipient chosen beforehand is lost and a
    // preselection has to come after this call.
    void SetRecipients(const std::vector<std::string>& names) override {
        recipients = names;
        recipient = -1;
    }
    int GetRecipient() const override { return recipient; }
    void SetRecipient(int index) override { recipient = index; }
    std::string GetPageText() const override { return text; }
    void SetPageText(const std::string& value) override { text = value; }
    void EnableChoice(bool enabled) override { choiceEnabled = enabled; }
    void EnableSend(bool enabled) override { sendEnabled = enabled; }
    void SetNote(const std::string& value) override { note = value; }
    void SetCallId(const std::string& value) override { callId = value; }

    std::vector<std::string> recipients;
    // Starts at -2, not at the -1 of "nothing chosen", so a test that finds -1 knows that the list
    // was really filled.
    int recipient = -2;
    std::string text;
    bool choiceEnabled = false;
    bool sendEnabled = false;
    std::string note;
    // Starts non-empty, so the check for "" after Open proves that the model cleared the field
    // itself.
    std::string callId = "unset";
};

// A sender that records what it was asked and answers as told.
struct RecordingSend {
    std::vector<std::pair<std::string, std::string>> asked;
    // By default the page is accepted under this call id; a test that wants a refusal replaces the
    // answer.
    TestPageResult answer{TestPageRefusal::kNone, "Plant_SRV1:test-5-1", 0, ""};
    // The returned function holds a pointer to this object and reads answer only when it is
    // called. The RecordingSend must therefore outlive the model that got the function, and must
    // not be copied or moved in between.
    TestPageSend Door() {
        return [this](const std::string& recipient, const std::string& text) {
            asked.emplace_back(recipient, text);
            return answer;
        };
    }
};

// A station from which a page can go: the server is there, the state is Master and, unless the
// test says otherwise, there are two recipients, so that none is preselected.
TestPageStation Ready(std::vector<std::string> recipients = {"Meier", "Schulz"}) {
    return {true, std::move(recipients), kRedundancyMaster};
}

// Each case opens the dialog for one station and then presses send with recipient 0 chosen.
// "Master" offers two names, so send stays off until the choice is reported; "single station"
// offers one, so send is on at once; "Standby" also offers one, but nothing is preselected and
// nothing is sent.
TEST(TestPageModelTest, OpensWithTheListTheTextAndWhyNothingCanBeSent) {
    struct Case {
        const char* name;
        TestPageStation station;
        bool canSend;
        std::string note;
    };
    // A state not yet read allows sending just as Master and single station do. Standby has a text
    // of its own, while the fault's text carries the state's number, here 3.
    const Case cases[] = {
        {"Master", Ready(), true, kTestPageChoose},
        {"single station", {true, {"Meier"}, kRedundancySingleStation}, true, kTestPageChoose},
        {"state not yet read", {true, {"Meier"}, kRedundancyNotRead}, true, kTestPageChoose},
        {"no server", {false, {"Meier"}, kRedundancyMaster}, false, kTestPageNoTavrix},
        {"no recipients", {true, {}, kRedundancyMaster}, false, kTestPageNoRecipients},
        {"Standby", {true, {"Meier"}, kRedundancyStandby}, false, kTestPageStandby},
        {"fault",
         {true, {"Meier"}, kRedundancyFault},
         false,
         "Diese Station ist nicht aktiv (Redundanzzustand 3): kein Testruf von hier."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTestPageView view;
        RecordingSend send;
        CTestPageModel model(view, c.station, "leit1", "04.01.2027 09:30", send.Door());
        model.Open();
        EXPECT_EQ(model.CanSend(), c.canSend);
        EXPECT_EQ(view.recipients, c.station.recipients);
        EXPECT_EQ(view.text, "Testruf von Morlec auf leit1, 04.01.2027 09:30");
        EXPECT_EQ(view.note, c.note);
        EXPECT_EQ(view.choiceEnabled, c.canSend);
        EXPECT_EQ(view.callId, "");
        // With one recipient there is nothing to choose: it is chosen and the page may go.
        const bool one = c.canSend && c.station.recipients.size() == 1;
        EXPECT_EQ(view.recipient, one ? 0 : -1);
        EXPECT_EQ(view.sendEnabled, one);
        // The send button of a station that lets nothing go stays off whatever is chosen,
        // and a send then asks nothing.
        view.recipient = 0;
        model.OnRecipientChanged();
        EXPECT_EQ(view.sendEnabled, c.canSend && !c.station.recipients.empty());
        model.OnSend();
        // A disabled button alone would not prove the refusal, as the fake lets OnSend be called
        // regardless: the model itself must hold the page back.
        EXPECT_EQ(send.asked.size(), c.canSend ? 1u : 0u);
    }
}

// The fake tells the model nothing when its fields change, so each edit is followed by the
// matching On...Changed call, as the real dialog would have to do.
TEST(TestPageModelTest, SendNeedsARecipientAndAText) {
    FakeTestPageView view;
    RecordingSend send;
    CTestPageModel model(view, Ready(), "leit1", "09:30", send.Door());
    model.Open();
    EXPECT_FALSE(view.sendEnabled);
    // Nothing is chosen yet (recipient is -1), so this send must end before the sender is asked.
    model.OnSend();
    EXPECT_TRUE(send.asked.empty());
    view.recipient = 1;
    model.OnRecipientChanged();
    EXPECT_TRUE(view.sendEnabled);
    view.text.clear();
    model.OnTextChanged();
    EXPECT_FALSE(view.sendEnabled);
    view.text = "Probe";
    model.OnTextChanged();
    EXPECT_TRUE(view.sendEnabled);
    model.OnSend();
    ASSERT_EQ(send.asked.size(), 1u);
    // Index 1 of {"Meier", "Schulz"} reaches the sender as the name "Schulz", together with the
    // edited text and not the one the dialog opened with.
    EXPECT_EQ(send.asked[0], std::make_pair(std::string("Schulz"), std::string("Probe")));
    EXPECT_EQ(view.callId, "Plant_SRV1:test-5-1");
    EXPECT_EQ(view.note, kTestPageQueued);
}

// The station is Master when the dialog opens and refuses only at the send. The note must
// therefore come from the state in the answer: a model that used the state it was opened with
// would never show the 3 of the fault.
TEST(TestPageModelTest, ARefusalAtTheSendSaysWhy) {
    struct Case {
        const char* name;
        TestPageResult answer;
        std::string note;
    };
    const Case cases[] = {
        {"became Standby",
         {TestPageRefusal::kNotActive, "", kRedundancyStandby, ""},
         kTestPageStandby},
        {"became fault",
         {TestPageRefusal::kNotActive, "", kRedundancyFault, ""},
         "Diese Station ist nicht aktiv (Redundanzzustand 3): kein Testruf von hier."},
        {"outbox full", {TestPageRefusal::kOutboxFull, "", 0, "refused"}, kTestPageOutboxFull},
        {"no text", {TestPageRefusal::kNoText, "", 0, ""}, kTestPageNoText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTestPageView view;
        RecordingSend send;
        send.answer = c.answer;
        CTestPageModel model(view, Ready({"Meier"}), "leit1", "09:30", send.Door());
        model.Open();
        // No choice has to be reported first: with "Meier" as the only recipient, Open has already
        // chosen index 0.
        model.OnSend();
        EXPECT_EQ(view.note, c.note);
        EXPECT_EQ(view.callId, "");
    }
}

// The station itself: what it offers the dialog and what it makes of a test page.
class StationTestPage : public StationTest {
protected:
    // Opens a station on the local project in the given redundancy state. The table and the
    // settings are written before Open, which reads them, and the state is set before the first
    // tick, which connects and reads it. "Meier.1" appears in the list as "Meier", and the default
    // recipient "Bereitschaft" is not in the table, so a page to "Meier" cannot have gone to the
    // default by mistake.
    CMorlecStation& Connect(int32_t state) {
        m_tavrix->targetTable = "Meier.1\t1\t2\t3\t4\r\nSchulz\t1\t2\t3\t4\r\n";
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                    "\r\nDefaultTarget=Bereitschaft\r\nSignTavrixToCC=1\r\n");
        RunProject(kLocalProject);
        CMorlecStation& station = Open();
        Engine().SetRedundancy(state);
        Tick();
        Tick();
        return station;
    }
};

// Follows one page from the offered list to the command the server receives, then plays back its
// acknowledgement. The id returned to the caller must be the one in the command, as the
// acknowledgement names the page by it.
TEST_F(StationTestPage, AMasterQueuesItToTheChosenRecipientOfTheServersList) {
    CMorlecStation& station = Connect(kRedundancyMaster);
    const TestPageStation offered = station.TestPageState();
    EXPECT_TRUE(offered.tavrixThere);
    EXPECT_EQ(offered.recipients, (std::vector<std::string>{"Meier", "Schulz"}));
    EXPECT_EQ(offered.state, kRedundancyMaster);
    const TestPageResult result = station.SendTestPage("Meier", "Testruf von Morlec auf leit1");
    ASSERT_EQ(result.refusal, TestPageRefusal::kNone);
    EXPECT_TRUE(result.callId.starts_with(station.GetServerName() + ":test-")) << result.callId;
    const std::vector<std::string> commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 1u);
    const ParsedCommand sent = ParseTavrixCommand(commands[0]);
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.name, "send2");
    EXPECT_EQ(sent.fields[0], "Meier");
    EXPECT_EQ(sent.fields[5], result.callId);
    // Its acknowledgement acknowledges nothing in WinCC.
    m_tavrix->Fire("[CallSigned(\"Meier\",\"x\",\"" + result.callId + "\")]");
    // Lets the fired event be worked off first; otherwise the journal could be empty merely
    // because nothing had been handled yet.
    WaitIdle();
    EXPECT_TRUE(Engine().Journal().empty());
}

// Checks both barriers separately: the model keeps send off because of the state it was offered,
// and the station refuses a direct call by its own state. The second is needed because the state
// can change while the dialog is open.
TEST_F(StationTestPage, AStandbyStationRefusesItWithAWordWhy) {
    CMorlecStation& station = Connect(kRedundancyStandby);
    const TestPageStation offered = station.TestPageState();
    EXPECT_EQ(offered.state, kRedundancyStandby);
    FakeTestPageView view;
    CTestPageModel model(view, offered, "leit1", "09:30",
                         [&station](const std::string& recipient, const std::string& text) {
                             return station.SendTestPage(recipient, text);
                         });
    model.Open();
    EXPECT_FALSE(model.CanSend());
    EXPECT_FALSE(view.sendEnabled);
    EXPECT_EQ(view.note, kTestPageStandby);
    // Asked all the same, the station refuses it by its state.
    const TestPageResult result = station.SendTestPage("Meier", "Probe");
    EXPECT_EQ(result.refusal, TestPageRefusal::kNotActive);
    EXPECT_EQ(result.state, kRedundancyStandby);
    // The refusal must also leave no trace at the server: no alarm command went out.
    EXPECT_TRUE(AlarmCommands().empty());
}

}  // namespace
