#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/station/stationfixture.h"

namespace {

using Log = std::vector<std::string>;

// A connected station with the project's catalogue imported, in the given redundancy state.
class Alarms : public StationTest {
protected:
    CMorlecStation& Connect(int32_t state, const std::string& extra = "", bool priorities = true) {
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                    "\r\nDefaultTarget=Bereitschaft\r\nTxtComming=K:\r\n" + extra);
        RunProject(kLocalProject, priorities);
        CMorlecStation& station = Open();
        station.OnClicked(kIdcImport);
        Tick();
        Engine().SetRedundancy(state);
        Tick();
        return station;
    }
    // The commands the alarm handlers sent, without the kept object's recipient request.
    Log AlarmCommands() const {
        Log commands;
        for (const std::string& command : m_tavrix->Commands()) {
            if (command != "[GetValue(Setup.Targets)]") commands.push_back(command);
        }
        return commands;
    }
};

TEST_F(Alarms, MasterForwardsAComingMessageWithTheSettingsOfThePage) {
    CMorlecStation& station = Connect(1);
    m_view.Type(kIdcTxtComming, " Alarm: ");
    station.OnTextChanged(kIdcTxtComming);
    Engine().Raise(2);
    WaitIdle();
    const Log commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 1u);
    const ParsedCommand parsed = ParseTavrixCommand(commands[0]);
    ASSERT_TRUE(parsed.ok) << commands[0];
    EXPECT_EQ(parsed.name, "send2");
    ASSERT_EQ(parsed.fields.size(), 7u);
    EXPECT_EQ(parsed.fields[0], "Bereitschaft");
    EXPECT_EQ(parsed.fields[1].rfind("Alarm: ", 0), 0u) << parsed.fields[1];
    EXPECT_EQ(parsed.fields[4], "Morlec");
    EXPECT_EQ(parsed.fields[5], ":2");
}

struct PriorityCase {
    const char* name;
    bool projectPriorities;
    std::string setting;  // lines added to the configuration
    const char* sent;
};

class ForwardedPriority : public Alarms, public testing::WithParamInterface<PriorityCase> {};

// An imported message has priority 5; send2 carries it only where the project has
// priorities and "UseMessagePriority" is set.
TEST_P(ForwardedPriority, IsTheMessagesOnlyWhereTheProjectHasPriorities) {
    Connect(1, GetParam().setting, GetParam().projectPriorities);
    Engine().Raise(1);
    WaitIdle();
    const Log commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 1u);
    const ParsedCommand parsed = ParseTavrixCommand(commands[0]);
    ASSERT_TRUE(parsed.ok) << commands[0];
    ASSERT_EQ(parsed.fields.size(), 7u);
    EXPECT_EQ(parsed.fields[3], GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Station, ForwardedPriority,
                         testing::Values(PriorityCase{"WithPriorities", true, "", "5"},
                                         PriorityCase{"WithPrioritiesSwitchedOff", true,
                                                      "UseMessagePriority=0\r\n", "0"},
                                         PriorityCase{"WithoutPriorities", false,
                                                      "UseMessagePriority=1\r\n", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Alarms, StandbyForwardsNothing) {
    Connect(2);
    Engine().Raise(2);
    WaitIdle();
    EXPECT_TRUE(AlarmCommands().empty());
}

TEST_F(Alarms, RecipientsAcknowledgementAcknowledgesInWinCC) {
    Connect(1);
    Engine().Raise(1);
    WaitIdle();
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
    WaitIdle();
    const std::vector<wsim::SimAck> journal = Engine().Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].number, 1u);
    EXPECT_EQ(journal[0].error1, 0u);
    // WinCC's acknowledged notification that follows is no change: no second call.
    EXPECT_EQ(AlarmCommands().size(), 1u);
}

TEST_F(Alarms, AcknowledgementFeedbackFollowsCheckBox1009) {
    CMorlecStation& station = Connect(1);
    m_view.Tick(kIdcSignTavrixToCC, false);
    station.OnClicked(kIdcSignTavrixToCC);
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
    WaitIdle();
    EXPECT_TRUE(Engine().Journal().empty());
}

TEST_F(Alarms, OtherStationsCallsAreNotAcknowledged) {
    Connect(1);
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x","Plant_SRV1:1")])");
    WaitIdle();
    EXPECT_TRUE(Engine().Journal().empty());
}

}  // namespace
