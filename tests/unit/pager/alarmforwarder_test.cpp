/*
 * Drives CAlarmForwarder with come, acknowledged and gone events and checks the commands that
 * reach a fake Tavrix server, the diagnostics lines and the rows of the page log. The forwarder
 * takes its modes from the snapshot the fake owner holds and puts its commands into the owner's
 * outbox; Pump then delivers them to the server registered last. A test therefore sets the
 * snapshot, raises its events, pumps, and only then looks at the commands. Many table tests build
 * an owner, a server and a forwarder for each case, since lines, rows and waiting commands pile up
 * in them.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settingmodes.h"
#include "pager/alarmforwarder.h"
#include "pager/servername.h"
#include "platform/tavrix/language.h"
#include "platform/tavrix/tavrix.h"
#include "tests/support/fakepagerlinks.h"
#include "store/pagelog.h"
#include "tests/support/fakepagerecorder.h"
#include "tests/support/faketavrix.h"

namespace {

using Lines = std::vector<std::string>;

// The diagnostics entry for m_alarm as SetUp fills it, so a change there must be made here too. It
// counts as one entry in Lines although it spans two lines of text, and it shows the bare alarm
// text without the prefix.
const char* const kMsgNewLine =
    "Morlec: MsgNew(1042): Class=3, Type=7, Active=1, Prio=9\n     Text=Kessel 1 Druck\n";

class ForwarderTest : public ::testing::Test {
protected:
    // The starting point is an active station with a selected alarm that has a recipient, and with
    // both handling modes off. A come event is sent from here, while acknowledged and gone events
    // send nothing until a test switches their mode on. The alarm has no alternative text, so its
    // WinCC text is used.
    void SetUp() override {
        RegisterFakeTavrix(m_server);
        m_owner.Change([](PagerSnapshot& s) {
            s.m_strTxtComming = "KOMMT";
            s.m_strTxtSigned = "QUITT";
            s.m_strTxtGoing = "GEHT";
            s.m_strServerName = "Plant_SRV1";
            s.m_strProject = "\\\\SRV1\\Anlage\\Anlage.mcp";
            s.m_nState = kRedundancyMaster;
            s.m_nHandleSigning = kSigningNone;
            s.m_nHandleGoing = kGoingNone;
        });
        m_alarm.SetNumber(1042);
        m_alarm.m_wClass = 3;
        m_alarm.m_wType = 7;
        m_alarm.m_nPrio = 9;
        m_alarm.m_bActive = true;
        m_alarm.m_strText = "Kessel 1 Druck";
        m_alarm.m_strTarget = "Meier";
    }
    // Takes the class registration back, so that a later test cannot reach a server left over from
    // this one.
    void TearDown() override { ComUnregisterClass(CLSID_Tavrix); }

    std::shared_ptr<FakeTavrixServer> m_server = std::make_shared<FakeTavrixServer>();
    FakePagerLinks m_owner;
    // Built from parts of m_owner, so it must stay declared after it. Members are destroyed in
    // reverse order, which lets the forwarder go before the outbox and recorder it was given.
    CAlarmForwarder m_forwarder{m_owner.Settings(), m_owner, m_owner.Outbox(), m_owner.Recorder()};
    CWinCCAlarm m_alarm;
};

enum class Event { kNew, kSigned, kGone };

// One event under one pair of modes. An acknowledged event looks at handleSigning and a gone event
// at handleGoing; a come event is sent with both at 0. Commands and lines are the complete
// expected output, so an empty list means that nothing may appear.
struct ModeCase {
    const char* name;
    Event event;
    int handleSigning;
    int handleGoing;
    Lines commands;
    Lines lines;
};

// For an acknowledged event, 0 sends nothing, 1 a new message, 2 SignCid and 3 abortcid; for a
// gone event, 0 sends nothing, 1 a new message and 2 GoneCid. A number outside these sends nothing
// and writes a line with the number. A message for an acknowledged or gone event has its own
// prefix but the call id of the come message, and writes the MsgNew line as well.
TEST_F(ForwarderTest, EveryHandOverModeSendsItsCommand) {
    const ModeCase cases[] = {
        {"come",
         Event::kNew,
         0,
         0,
         {"[send2(\"Meier\",\"KOMMT Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]"},
         {kMsgNewLine}},
        {"signed: no", Event::kSigned, 0, 0, {}, {}},
        {"signed: as message",
         Event::kSigned,
         1,
         0,
         {"[send2(\"Meier\",\"QUITT Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]"},
         {kMsgNewLine}},
        {"signed: as acknowledgement", Event::kSigned, 2, 0, {"[SignCid(Plant_SRV1:1042)]"}, {}},
        {"signed: as abort", Event::kSigned, 3, 0, {"[abortcid(Plant_SRV1:1042)]"}, {}},
        {"signed: invalid",
         Event::kSigned,
         4,
         0,
         {},
         {"Morlec: OnAlarmAborted: invalid m_nHandleSigning=4\n"}},
        {"signed: negative",
         Event::kSigned,
         -1,
         0,
         {},
         {"Morlec: OnAlarmAborted: invalid m_nHandleSigning=-1\n"}},
        {"gone: no", Event::kGone, 0, 0, {}, {}},
        {"gone: as message",
         Event::kGone,
         0,
         1,
         {"[send2(\"Meier\",\"GEHT Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]"},
         {kMsgNewLine}},
        {"gone: as gone event", Event::kGone, 0, 2, {"[GoneCid(Plant_SRV1:1042)]"}, {}},
        {"gone: invalid",
         Event::kGone,
         0,
         3,
         {},
         {"Morlec: OnAlarmGone: invalid m_nHandleGoing=3\n"}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            // The whole snapshot is copied first and the modes set afterwards; the other way round
            // the copy would overwrite them.
            s = m_owner.GetPagerSnapshot();
            s.m_nHandleSigning = c.handleSigning;
            s.m_nHandleGoing = c.handleGoing;
        });
        auto server = std::make_shared<FakeTavrixServer>();
        // Takes the place of the server registered in SetUp, so the commands of this case arrive
        // at its own list and the counts start at zero.
        RegisterFakeTavrix(server);
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        if (c.event == Event::kNew) forwarder.OnAlarmNew(m_alarm);
        if (c.event == Event::kSigned) forwarder.OnAlarmSigned(m_alarm);
        if (c.event == Event::kGone) forwarder.OnAlarmGone(m_alarm);
        owner.Outbox().Pump();
        EXPECT_EQ(server->Commands(), c.commands);
        EXPECT_EQ(owner.Lines(), c.lines);
        // Each command had its own object, released before the handler returned.
        EXPECT_EQ(server->ObjectsCreated(), static_cast<int>(c.commands.size()));
        EXPECT_EQ(server->ObjectsAlive(), 0);
    }
}

// SignCid and GoneCid name a call by its id and carry no recipient, so they go out for an alarm
// that is not selected and has none. The come event of the same alarm sends nothing, which is why
// two commands are expected for three events.
TEST_F(ForwarderTest, CidCommandsIgnoreSelectionAndRecipient) {
    m_alarm.m_bActive = false;
    m_alarm.m_strTarget.clear();
    m_owner.Change([](PagerSnapshot& s) {
        s.m_nHandleSigning = kSigningAsAcknowledgement;
        s.m_nHandleGoing = kGoingAsGoneEvent;
    });
    m_forwarder.OnAlarmNew(m_alarm);
    m_owner.Outbox().Pump();
    m_forwarder.OnAlarmSigned(m_alarm);
    m_owner.Outbox().Pump();
    m_forwarder.OnAlarmGone(m_alarm);
    m_owner.Outbox().Pump();
    EXPECT_EQ(m_server->Commands(),
              (Lines{"[SignCid(Plant_SRV1:1042)]", "[GoneCid(Plant_SRV1:1042)]"}));
}

// The sources of the message text in the order they are tried: sendText, then text, then the alarm
// number.
struct TextCase {
    const char* name;
    std::string sendText;
    std::string text;
    std::string prefix;
    std::string expected;
};

// An empty source passes on to the next one. With both texts empty and the prefix KOMMT, the
// recipient gets "KOMMT 1042"; with an empty prefix as well it is "1042", without a blank in
// front.
TEST_F(ForwarderTest, TextFallsBackFromAlternativeToWinCCTextToNumber) {
    const TextCase cases[] = {
        {"alternative text", "Druck hoch", "Kessel", "KOMMT", "KOMMT Druck hoch"},
        {"WinCC text", "", "Kessel", "KOMMT", "KOMMT Kessel"},
        {"number", "", "", "KOMMT", "KOMMT 1042"},
        {"number without prefix", "", "", "", "1042"},
        {"empty prefix adds no blank", "Druck hoch", "Kessel", "", "Druck hoch"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        // One forwarder serves all the cases here. It picks up the changed prefix because it looks
        // at the snapshot when the event arrives, not when it is built.
        m_owner.Change([&](PagerSnapshot& s) { s.m_strTxtComming = c.prefix; });
        m_alarm.m_strSendText = c.sendText;
        m_alarm.m_strText = c.text;
        m_forwarder.OnAlarmNew(m_alarm);
        m_owner.Outbox().Pump();
        ASSERT_EQ(server->Commands().size(), 1u);
        // Splits a send2 command into its fields, counted from 0: recipient, text, an empty one,
        // priority, sender, call id and another empty one. The tests below use these positions.
        ParsedCommand parsed = ParseTavrixCommand(server->Commands()[0]);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.fields.at(1), c.expected);
    }
}

// An alarm and the two settings that can let it through or give it a recipient.
struct SelectionCase {
    const char* name;
    bool sendAll;
    bool active;
    std::string target;
    std::string defaultTarget;
    std::string expectedTarget;  // empty: nothing sent
};

// An alarm that is not selected goes out only with sendAll, and having a default recipient does
// not change that. The default stands in when the alarm names no recipient; if both are empty,
// nothing is sent.
TEST_F(ForwarderTest, SelectionAndRecipientDecideWhetherAndWhereToSend) {
    const SelectionCase cases[] = {
        {"selected", false, true, "Meier", "", "Meier"},
        {"not selected", false, false, "Meier", "Bereitschaft", ""},
        {"not selected, send all", true, false, "Meier", "", "Meier"},
        {"default recipient", false, true, "", "Bereitschaft", "Bereitschaft"},
        {"no recipient at all", false, true, "", "", ""},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s = m_owner.GetPagerSnapshot();
            s.m_bSendAllMessages = c.sendAll;
            s.m_strDefaultTarget = c.defaultTarget;
        });
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        CWinCCAlarm alarm = m_alarm;
        alarm.m_bActive = c.active;
        alarm.m_strTarget = c.target;
        // This forwarder is a temporary and is gone before the pump below. The command is still
        // delivered, because by then it belongs to the outbox.
        CAlarmForwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder())
            .OnAlarmNew(alarm);
        owner.Outbox().Pump();
        if (c.expectedTarget.empty()) {
            EXPECT_TRUE(server->Commands().empty());
        } else {
            ASSERT_EQ(server->Commands().size(), 1u);
            EXPECT_EQ(ParseTavrixCommand(server->Commands()[0]).fields.at(0), c.expectedTarget);
        }
        // The MsgNew line is written whether anything is sent or not.
        ASSERT_EQ(owner.Lines().size(), 1u);
        // A search backwards from position 0 can match only at the start, so this checks how the
        // line begins.
        EXPECT_EQ(owner.Lines()[0].rfind("Morlec: MsgNew(1042): ", 0), 0u);
    }
}

// The alarm has priority 9 throughout. Field 3 holds 0 while the switch is off and 9 once it is
// on, and the switch takes effect with the next event.
TEST_F(ForwarderTest, PriorityIsSentOnlyWhenSwitchedOn) {
    m_forwarder.OnAlarmNew(m_alarm);
    m_owner.Outbox().Pump();
    m_owner.Change([](PagerSnapshot& s) { s.m_bUseMessagePriority = true; });
    m_forwarder.OnAlarmNew(m_alarm);
    m_owner.Outbox().Pump();
    ASSERT_EQ(m_server->Commands().size(), 2u);
    EXPECT_EQ(ParseTavrixCommand(m_server->Commands()[0]).fields.at(3), "0");
    EXPECT_EQ(ParseTavrixCommand(m_server->Commands()[1]).fields.at(3), "9");
}

// Runs over the state numbers and a little beyond both ends, so that an unknown number counts as
// not active. States 1, 4 and 5 act. With both handling modes on, an active station sends send2,
// SignCid and GoneCid.
TEST_F(ForwarderTest, OnlyAnActiveStationActs) {
    for (int state = -1; state <= 6; ++state) {
        SCOPED_TRACE(state);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s = m_owner.GetPagerSnapshot();
            s.m_nState = state;
            s.m_nHandleSigning = kSigningAsAcknowledgement;
            s.m_nHandleGoing = kGoingAsGoneEvent;
        });
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        forwarder.OnAlarmNew(m_alarm);
        owner.Outbox().Pump();
        forwarder.OnAlarmSigned(m_alarm);
        owner.Outbox().Pump();
        forwarder.OnAlarmGone(m_alarm);
        owner.Outbox().Pump();
        bool active = state == 1 || state == 4 || state == 5;
        EXPECT_EQ(IsActiveStation(state), active);
        EXPECT_EQ(server->Commands().size(), active ? 3u : 0u);
        // Just one line for three commands, because SignCid and GoneCid write no MsgNew line. A
        // station that is not active does not write it either.
        EXPECT_EQ(owner.Lines().size(), active ? 1u : 0u);
    }
}

// Without a server name the colon stays in front of the number. Both commands must form the id the
// same way, or the acknowledgement would not find its message.
TEST_F(ForwarderTest, LocalProjectGivesCallIdOfNumberAlone) {
    m_owner.Change([](PagerSnapshot& s) {
        s.m_strServerName.clear();
        s.m_nHandleSigning = kSigningAsAcknowledgement;
    });
    m_forwarder.OnAlarmNew(m_alarm);
    m_owner.Outbox().Pump();
    m_forwarder.OnAlarmSigned(m_alarm);
    m_owner.Outbox().Pump();
    ASSERT_EQ(m_server->Commands().size(), 2u);
    EXPECT_EQ(ParseTavrixCommand(m_server->Commands()[0]).fields.at(5), ":1042");
    EXPECT_EQ(m_server->Commands()[1], "[SignCid(:1042)]");
}

// The name is the file name without its last extension, an underscore and the host; the folders
// between don't count. Kessel.haus.mcp on srv-2.local gives Kessel.haus_srv-2.local. A path
// without two leading backslashes gives an empty name, and that includes one written with forward
// slashes.
TEST(ServerNameTest, OnlyNetworkPathsNameTheServer) {
    struct Case {
        const char* path;
        const char* expected;
    } const cases[] = {
        {R"(\\SRV1\Projekte\Anlage\Anlage.mcp)", "Anlage_SRV1"},
        {R"(\\SRV1\Anlage.mcp)", "Anlage_SRV1"},
        {R"(\\srv-2.local\share\Kessel.haus.mcp)", "Kessel.haus_srv-2.local"},
        {R"(C:\Projekte\Anlage\Anlage.mcp)", ""},
        {R"(\SRV1\Anlage.mcp)", ""},
        {"//SRV1/Anlage.mcp", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PagerServerName(c.path), c.expected);
    }
    // The id is the server name, a colon and the signed number, with nothing added for an empty
    // name.
    EXPECT_EQ(PagerClientCallId("Anlage_SRV1", 1042), "Anlage_SRV1:1042");
    EXPECT_EQ(PagerClientCallId("", -5), ":-5");
}

// The reader takes the one spelling the writer uses for a number and nothing else. Leading zeros,
// a plus sign, blanks, -0 and trailing characters are refused, and so are numbers beyond 32 bits:
// 4294967295 must not wrap round to -1.
TEST(ServerNameTest, CallIdNumberTakesExactlyWhatTheWriterWrites) {
    // Every number the writer can produce reads back.
    for (int32_t number : {0, 1, 42, 1001, -1, -5, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(number);
        const std::string id = PagerClientCallId("", number);
        int32_t read = 7;
        // With an empty server name the id starts with the colon, so dropping one character leaves
        // the number.
        ASSERT_TRUE(PagerCallIdNumber(id.substr(1), &read));
        EXPECT_EQ(read, number);
    }
    // Anything else names no message.
    for (const char* text :
         {"", "0x3E9", "1001junk", " +1002", "+1002", " 1002", "1002 ", "007", "00", "-0", "-",
          "2147483648", "-2147483649", "4294967295", "1e3", "1,5", "\t42"}) {
        SCOPED_TRACE(text);
        // A marker that is not among the expected numbers. It must still be 7 after a refusal, as
        // the reader leaves the output alone when it returns false.
        int32_t read = 7;
        EXPECT_FALSE(PagerCallIdNumber(text, &read));
        EXPECT_EQ(read, 7);
    }
}

// The texts contain the characters a command is built from: quotes, backslashes, commas, brackets
// and whole command ends. Each one serves as prefix, server name, alternative text and recipient
// at once, and must come back unchanged from the parsed command. Three events have to give three
// commands, so no text may end a command early or start another.
TEST_F(ForwarderTest, HostileTextsGiveExactlyOneCommandWithFieldsIntact) {
    const std::string texts[] = {
        "Druck \"hoch\"", R"(Pfad C:\Anlage\)",          "Ende)]",
        "[exit()]",       R"(a",")]"[exit()][send2("x)", "\\\"",
        "(,)[]",
    };
    m_owner.Change([](PagerSnapshot& s) {
        s.m_nHandleSigning = kSigningAsAcknowledgement;
        s.m_nHandleGoing = kGoingAsGoneEvent;
    });
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        // Set before the events, since prefix and server name are taken from the snapshot for each
        // of them.
        m_owner.Change([&](PagerSnapshot& s) {
            s.m_strTxtComming = text;
            s.m_strServerName = text;
        });
        CWinCCAlarm alarm = m_alarm;
        alarm.m_strSendText = text;
        alarm.m_strTarget = text;
        m_forwarder.OnAlarmNew(alarm);
        m_owner.Outbox().Pump();
        m_forwarder.OnAlarmSigned(alarm);
        m_owner.Outbox().Pump();
        m_forwarder.OnAlarmGone(alarm);
        m_owner.Outbox().Pump();
        Lines commands = server->Commands();
        ASSERT_EQ(commands.size(), 3u);

        ParsedCommand send2 = ParseTavrixCommand(commands[0]);
        ASSERT_TRUE(send2.ok) << commands[0];
        EXPECT_EQ(send2.name, "send2");
        // The text field is the prefix, a blank and the alternative text, which here means the
        // same text twice. The call id is the text with :1042 behind it.
        EXPECT_EQ(send2.fields,
                  (Lines{text, text + " " + text, "", "0", "Morlec", text + ":1042", ""}));
        // The commands after send2 are SignCid and GoneCid, which carry the call id as their
        // single field.
        for (size_t i = 1; i < 3; ++i) {
            ParsedCommand cid = ParseTavrixCommand(commands[i]);
            ASSERT_TRUE(cid.ok) << commands[i];
            EXPECT_EQ(cid.fields, Lines{text + ":1042"});
        }
    }
}

// Where the COM call breaks: while the object is created, in the command itself, or because the
// object lacks the command interface. S_OK leaves a step working, and the line is the one expected
// for the command.
struct ErrorCase {
    const char* name;
    HRESULT createError;
    HRESULT commandError;
    bool noCommandInterface;
    Event event;
    const char* line;
};

// The error appears as eight hexadecimal digits, so a missing interface reads 80004002. The name
// in the line tells the commands apart: SendAlarmMessage for send2, OnAlarmSigned for SignCid and
// OnAlarmGone for GoneCid.
TEST_F(ForwarderTest, ComErrorsAreLoggedWithTheirCommandsLine) {
    const ErrorCase cases[] = {
        {"send2, not registered", REGDB_E_CLASSNOTREG, S_OK, false, Event::kNew,
         "Morlec: SendAlarmMessage: COM error 80040154\n"},
        {"send2, call fails", S_OK, RPC_E_SERVER_UNAVAILABLE, false, Event::kNew,
         "Morlec: SendAlarmMessage: COM error 800706BA\n"},
        {"send2, no command interface", S_OK, S_OK, true, Event::kNew,
         "Morlec: SendAlarmMessage: COM error 80004002\n"},
        {"SignCid", CO_E_SERVER_EXEC_FAILURE, S_OK, false, Event::kSigned,
         "Morlec: OnAlarmSigned: COM error 80080005\n"},
        {"GoneCid", S_OK, RPC_E_DISCONNECTED, false, Event::kGone,
         "Morlec: OnAlarmGone: COM error 80010108\n"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s = m_owner.GetPagerSnapshot();
            s.m_nHandleSigning = kSigningAsAcknowledgement;
            s.m_nHandleGoing = kGoingAsGoneEvent;
        });
        auto server = std::make_shared<FakeTavrixServer>();
        // The fake must be told of its failures before Pump, for that is when the object is
        // created and called.
        server->createError = c.createError;
        server->commandError = c.commandError;
        server->noCommandInterface = c.noCommandInterface;
        RegisterFakeTavrix(server);
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        if (c.event == Event::kNew) forwarder.OnAlarmNew(m_alarm);
        if (c.event == Event::kSigned) forwarder.OnAlarmSigned(m_alarm);
        if (c.event == Event::kGone) forwarder.OnAlarmGone(m_alarm);
        owner.Outbox().Pump();
        // The command's own line, then the outbox's: the command waits for the server.
        const Lines lines = owner.Lines();
        // Stops the case here if there are fewer than two lines, because the subtraction below
        // would otherwise wrap round and index far outside the list.
        ASSERT_GE(lines.size(), 2u);
        // Counted from the end, since a come event has written its MsgNew line before these two
        // and the other events have not.
        EXPECT_EQ(lines[lines.size() - 2], c.line);
        EXPECT_EQ(lines.back(), "Morlec: Outbox: Tavrix not reached, 1 commands waiting\n");
        // An object that was created must be released even if its call failed.
        EXPECT_EQ(server->ObjectsAlive(), 0);
    }
}

// The event comes in through OnAlarmSigned, but in abort mode the line is written under the name
// OnAlarmAborted. E_FAIL shows as 80004005.
TEST_F(ForwarderTest, AbortLineForAbortCommand) {
    m_owner.Change([](PagerSnapshot& s) { s.m_nHandleSigning = kSigningAsAbort; });
    m_server->commandError = E_FAIL;
    m_forwarder.OnAlarmSigned(m_alarm);
    m_owner.Outbox().Pump();
    EXPECT_EQ(m_owner.Lines(), (Lines{"Morlec: OnAlarmAborted: COM error 80004005\n",
                                      "Morlec: Outbox: Tavrix not reached, 1 commands waiting\n"}));
}

// A command that did not reach the server is not lost: it waits at the head, and the next
// event's command goes behind it once the server is back.
TEST_F(ForwarderTest, CommandThatFailedGoesBeforeTheNextEventsCommand) {
    // The first command fails because no object can be created, and it stays in the outbox.
    m_server->createError = REGDB_E_CLASSNOTREG;
    m_forwarder.OnAlarmNew(m_alarm);
    m_owner.Outbox().Pump();
    // The server works again from here, but the outbox has not been told. The next pump therefore
    // delivers neither command, and 1043 queues up behind 1042.
    m_server->createError = S_OK;
    CWinCCAlarm next = m_alarm;
    next.SetNumber(1043);
    m_forwarder.OnAlarmNew(next);
    m_owner.Outbox().Pump();
    EXPECT_TRUE(m_server->Commands().empty());
    // This call ends the waiting. The pump after it sends both in the order of their events; a new
    // command that overtook the old one could put an acknowledgement before its message.
    m_owner.Outbox().ServerBack();
    m_owner.Outbox().Pump();
    ASSERT_EQ(m_server->Commands().size(), 2u);
    EXPECT_EQ(ParseTavrixCommand(m_server->Commands()[0]).fields.at(5), "Plant_SRV1:1042");
    EXPECT_EQ(ParseTavrixCommand(m_server->Commands()[1]).fields.at(5), "Plant_SRV1:1043");
}

// Right after a connection the redundancy state is not read yet: the events wait, in order,
// and the state decides them once it is known.
TEST_F(ForwarderTest, EventsBeforeTheStateIsKnownWaitForIt) {
    // The state that becomes known later, and how many of the two held events turn into commands
    // under it.
    struct Case {
        const char* name;
        int state;
        size_t commands;
    };
    const Case cases[] = {{"master", kRedundancyMaster, 2},
                          {"single station", kRedundancySingleStation, 2},
                          {"standby", kRedundancyStandby, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s = m_owner.GetPagerSnapshot();
            // This state makes the forwarder hold events instead of deciding them.
            s.m_nState = kRedundancyNotRead;
            s.m_nHandleSigning = kSigningAsAcknowledgement;
        });
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        forwarder.OnAlarmNew(m_alarm);
        forwarder.OnAlarmSigned(m_alarm);
        owner.Outbox().Pump();
        EXPECT_TRUE(server->Commands().empty());
        // Both events are held inside the forwarder, not in the outbox, so pumping does not move
        // them.
        EXPECT_EQ(forwarder.HeldEvents(), 2u);
        // The new state has to be in the snapshot before OnStateKnown is called, because the held
        // events are decided by what the snapshot says then.
        owner.Change([&](PagerSnapshot& s) { s.m_nState = c.state; });
        forwarder.OnStateKnown();
        owner.Outbox().Pump();
        // Nothing is held any longer on standby either: there the events are decided as well, with
        // no command as the outcome.
        EXPECT_EQ(forwarder.HeldEvents(), 0u);
        ASSERT_EQ(server->Commands().size(), c.commands);
        // The message must go out before its acknowledgement, so SignCid is the second command.
        if (c.commands == 2) {
            EXPECT_EQ(server->Commands()[1], "[SignCid(Plant_SRV1:1042)]");
        }
    }
}

// A command the server takes in but answers with an error. One bad value, either the server name
// or the recipient, is enough to spoil it.
struct RefusalCase {
    const char* name;
    std::string serverName;
    std::string target;
    Event event;
    std::string line;  // the diagnostics line after the MsgNew line, if one is written
};

// Every command the server refuses leaves a line with its answer and the call id; nothing
// is dropped silently.
TEST_F(ForwarderTest, RefusedCommandsAreLoggedWithTheServersAnswer) {
    // The literal with \x01 is split in two because the e after it is a hexadecimal digit and
    // would become part of the escape. The call id cases put the control character into the server
    // name, which makes up the first half of the id.
    const RefusalCase cases[] = {
        {"recipient with a control character", "Plant_SRV1",
         "Mei\x01"
         "er",
         Event::kNew, "Morlec: SendAlarmMessage: ERROR: control character, ID=Plant_SRV1:1042\n"},
        {"recipient longer than a command", "Plant_SRV1", std::string(70000, 'M'), Event::kNew,
         "Morlec: SendAlarmMessage: ERROR: command too long, ID=Plant_SRV1:1042\n"},
        {"call id with a control character", "Pl\x02nt", "Meier", Event::kSigned,
         "Morlec: OnAlarmSigned: ERROR: control character, ID=Pl\x02nt:1042\n"},
        {"gone call id with a control character", "Pl\x7Fnt", "Meier", Event::kGone,
         "Morlec: OnAlarmGone: ERROR: control character, ID=Pl\x7Fnt:1042\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s = m_owner.GetPagerSnapshot();
            s.m_strServerName = c.serverName;
            s.m_nHandleSigning = kSigningAsAcknowledgement;
            s.m_nHandleGoing = kGoingAsGoneEvent;
        });
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        CWinCCAlarm alarm = m_alarm;
        alarm.m_strTarget = c.target;
        if (c.event == Event::kNew) forwarder.OnAlarmNew(alarm);
        if (c.event == Event::kSigned) forwarder.OnAlarmSigned(alarm);
        if (c.event == Event::kGone) forwarder.OnAlarmGone(alarm);
        owner.Outbox().Pump();
        // The fake lists the command although it refused it, so a count of one shows that it
        // arrived and was not sent twice.
        EXPECT_EQ(server->Commands().size(), 1u);
        ASSERT_FALSE(owner.Lines().empty());
        // The refusal is the last line, with no line about waiting commands after it. Unlike a
        // command that could not reach the server, a refused one is not kept for another try.
        EXPECT_EQ(owner.Lines().back(), c.line);
    }
}

// Compares the complete list of lines: the MsgNew line belongs to the come event, and two accepted
// commands add nothing to it.
TEST_F(ForwarderTest, AcceptedCommandsWriteNoLineOfTheirOwn) {
    m_owner.Change([](PagerSnapshot& s) { s.m_nHandleSigning = kSigningAsAcknowledgement; });
    m_forwarder.OnAlarmNew(m_alarm);
    m_owner.Outbox().Pump();
    m_forwarder.OnAlarmSigned(m_alarm);
    m_owner.Outbox().Pump();
    EXPECT_EQ(m_server->Commands().size(), 2u);
    EXPECT_EQ(m_owner.Lines(), Lines{kMsgNewLine});
}

// The alarm text as it comes in, and what is left of it in the command behind the prefix.
struct PageTextCase {
    const char* name;
    std::string text;
    std::string sent;
};

// A text the server would refuse still pages the recipient: cleaned and shortened, the
// command is taken.
TEST_F(ForwarderTest, TextsTheServerWouldRefuseArePagedCleaned) {
    const std::string prefix = "KOMMT ";
    // The number of bytes left for the alarm text: the largest command less the size of the same
    // command with nothing but the prefix as its text. Names, quotes and call id are thus already
    // paid for.
    const size_t room =
        kTavrixMaxCommand - TavrixSend2Command("Meier", prefix, 0, "Plant_SRV1:1042").size();
    // A control character becomes one blank, so the escape before [31m turns into a space and the
    // rest of the sequence stays readable. Tab, carriage return and line feed are kept. The text
    // with a null character needs its length of 5 given, or it would end at the null. An umlaut
    // takes two bytes on the wire, so only room / 2 of them fit.
    const PageTextCase cases[] = {
        {"escape sequence", "Kessel \x1B[31mrot\x1B[0m", "Kessel  [31mrot [0m"},
        {"bell and null",
         std::string("a\x07"
                     "b\0c",
                     5),
         "a b c"},
        {"line breaks stay", "Zeile 1\r\nZeile 2\tEnde", "Zeile 1\r\nZeile 2\tEnde"},
        {"too long", std::string(100000, 'x'), std::string(room, 'x')},
        {"too long with umlauts", std::string(100000, '\xC4'), std::string(room / 2, '\xC4')},
    };
    for (const PageTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) { s = m_owner.GetPagerSnapshot(); });
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        CWinCCAlarm alarm = m_alarm;
        alarm.m_strText = c.text;
        forwarder.OnAlarmNew(alarm);
        owner.Outbox().Pump();
        ASSERT_EQ(server->Commands().size(), 1u);
        const std::string command = server->Commands()[0];
        // Measured as sent, not in characters: a text of umlauts has about half as many characters
        // as bytes and would look short enough by its length alone.
        EXPECT_LE(TavrixWireSize(command), kTavrixMaxCommand);
        TavrixRequest request;
        std::string error;
        ASSERT_TRUE(TavrixParseCommand(command, TavrixEncoding::kLatin1, &request, &error))
            << error;
        // Compared inside EXPECT_TRUE, so that a failure prints the length and not two texts of
        // many thousand characters.
        EXPECT_TRUE(request.text == prefix + c.sent) << request.text.size() << " characters";
        // Only the MsgNew line: the server took the command.
        EXPECT_EQ(owner.Lines().size(), 1u);
    }
}

// ---- The page log ---------------------------------------------------------------------

using Step = std::pair<PageStep, NotForwardedReason>;
using Steps = std::vector<Step>;

// Reduces rows to step and reason and keeps their order, so one comparison covers the number of
// rows, their order and the reasons.
Steps StepsOf(const std::vector<PageLogEntry>& rows) {
    Steps steps;
    for (const PageLogEntry& row : rows) steps.emplace_back(row.step, row.reason);
    return steps;
}

constexpr auto kNone = NotForwardedReason::kNone;

// One event with its changes to the starting snapshot and alarm, and the rows it must leave. If
// the message is not in the catalogue, the event is raised from the state number, and neither the
// handler for event nor the changed alarm comes into play. Empty steps mean that nothing is
// logged.
struct LogCase {
    const char* name;
    Event event;
    bool inCatalogue;
    uint32_t state;  // of a message not in the catalogue
    std::function<void(PagerSnapshot&)> settings;
    std::function<void(CWinCCAlarm&)> alarm;
    Steps steps;
    std::string command;  // of the queued row
    std::string text;     // of both rows
    std::string recipient;
    std::string detail;  // of the not forwarded row
};

// Every event leaves its row and the row of what became of it, with the reason from the
// fixed list when it was not forwarded.
TEST_F(ForwarderTest, EveryEventIsLoggedWithWhatBecameOfIt) {
    // These two leave the snapshot and the alarm as SetUp made them, so the table can call both
    // functions without asking whether there is one.
    const auto none = [](PagerSnapshot&) {};
    const auto same = [](CWinCCAlarm&) {};
    // The reasons have an order, and the first that applies is logged: another instance owns the
    // project, then the station is not active, then the message is not in the catalogue, then the
    // handling is off. The logged text shows how far the decision came: it has the prefix once a
    // message was to be sent, even if selection or recipient then stopped it, and is the bare
    // alarm text otherwise.
    const LogCase cases[] = {
        {"come, queued",
         Event::kNew,
         true,
         0,
         none,
         same,
         {{PageStep::kCame, kNone}, {PageStep::kQueued, kNone}},
         "[send2(\"Meier\",\"KOMMT Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]",
         "KOMMT Kessel 1 Druck",
         "Meier",
         ""},
        {"come to the default recipient",
         Event::kNew,
         true,
         0,
         [](PagerSnapshot& s) { s.m_strDefaultTarget = "Bereitschaft"; },
         [](CWinCCAlarm& a) { a.m_strTarget.clear(); },
         {{PageStep::kCame, kNone}, {PageStep::kQueued, kNone}},
         "[send2(\"Bereitschaft\",\"KOMMT Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)"
         "]",
         "KOMMT Kessel 1 Druck",
         "Bereitschaft",
         ""},
        {"come, another instance runs the project (also on standby)",
         Event::kNew,
         true,
         0,
         [](PagerSnapshot& s) {
             // Both obstacles are set at once to show which wins. The reason is the other
             // instance, and the detail does not mention the redundancy state.
             s.m_bProjectOwned = false;
             s.m_nState = kRedundancyStandby;
         },
         same,
         {{PageStep::kCame, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kOtherInstance}},
         "",
         "Kessel 1 Druck",
         "Meier",
         ""},
        {"come on standby",
         Event::kNew,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nState = kRedundancyStandby; },
         same,
         {{PageStep::kCame, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kStandby}},
         "",
         "Kessel 1 Druck",
         "Meier",
         "redundancy state 2"},
        {"gone in state Fehler",
         Event::kGone,
         true,
         0,
         [](PagerSnapshot& s) {
             // This state counts as standby in the reason; the number in the detail tells it apart
             // from the real standby, 3 against 2. The gone mode is switched on so that handling
             // can't be what stops the event.
             s.m_nState = kRedundancyFault;
             s.m_nHandleGoing = kGoingAsGoneEvent;
         },
         same,
         {{PageStep::kGone, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kStandby}},
         "",
         "Kessel 1 Druck",
         "Meier",
         "redundancy state 3"},
        {"come, not selected",
         Event::kNew,
         true,
         0,
         none,
         [](CWinCCAlarm& a) { a.m_bActive = false; },
         {{PageStep::kCame, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kNotSelected}},
         "",
         "KOMMT Kessel 1 Druck",
         "Meier",
         ""},
        {"come, not selected, but every message is sent",
         Event::kNew,
         true,
         0,
         [](PagerSnapshot& s) { s.m_bSendAllMessages = true; },
         [](CWinCCAlarm& a) { a.m_bActive = false; },
         {{PageStep::kCame, kNone}, {PageStep::kQueued, kNone}},
         "[send2(\"Meier\",\"KOMMT Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]",
         "KOMMT Kessel 1 Druck",
         "Meier",
         ""},
        {"come without any recipient",
         Event::kNew,
         true,
         0,
         none,
         [](CWinCCAlarm& a) { a.m_strTarget.clear(); },
         {{PageStep::kCame, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kNoRecipient}},
         "",
         "KOMMT Kessel 1 Druck",
         "",
         ""},
        {"acknowledged, handling off",
         Event::kSigned,
         true,
         0,
         none,
         same,
         {{PageStep::kAcknowledged, kNone},
          {PageStep::kNotForwarded, NotForwardedReason::kHandlingOff}},
         "",
         "Kessel 1 Druck",
         "Meier",
         ""},
        {"acknowledged, invalid mode",
         Event::kSigned,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleSigning = 7; },
         same,
         {{PageStep::kAcknowledged, kNone},
          {PageStep::kNotForwarded, NotForwardedReason::kHandlingOff}},
         "",
         "Kessel 1 Druck",
         "Meier",
         "Morlec: OnAlarmAborted: invalid m_nHandleSigning=7"},
        {"acknowledged as a message",
         Event::kSigned,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleSigning = kSigningAsMessage; },
         same,
         {{PageStep::kAcknowledged, kNone}, {PageStep::kQueued, kNone}},
         "[send2(\"Meier\",\"QUITT Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]",
         "QUITT Kessel 1 Druck",
         "Meier",
         ""},
        {"acknowledged as a message, not selected",
         Event::kSigned,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleSigning = kSigningAsMessage; },
         [](CWinCCAlarm& a) { a.m_bActive = false; },
         {{PageStep::kAcknowledged, kNone},
          {PageStep::kNotForwarded, NotForwardedReason::kNotSelected}},
         "",
         "QUITT Kessel 1 Druck",
         "Meier",
         ""},
        {"acknowledged as SignCid, whatever the selection",
         Event::kSigned,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleSigning = kSigningAsAcknowledgement; },
         [](CWinCCAlarm& a) { a.m_bActive = false; },
         {{PageStep::kAcknowledged, kNone}, {PageStep::kQueued, kNone}},
         "[SignCid(Plant_SRV1:1042)]",
         "Kessel 1 Druck",
         "Meier",
         ""},
        {"acknowledged as abort",
         Event::kSigned,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleSigning = kSigningAsAbort; },
         same,
         {{PageStep::kAcknowledged, kNone}, {PageStep::kQueued, kNone}},
         "[abortcid(Plant_SRV1:1042)]",
         "Kessel 1 Druck",
         "Meier",
         ""},
        {"gone, handling off",
         Event::kGone,
         true,
         0,
         none,
         same,
         {{PageStep::kGone, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kHandlingOff}},
         "",
         "Kessel 1 Druck",
         "Meier",
         ""},
        {"gone, invalid mode",
         Event::kGone,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleGoing = -3; },
         same,
         {{PageStep::kGone, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kHandlingOff}},
         "",
         "Kessel 1 Druck",
         "Meier",
         "Morlec: OnAlarmGone: invalid m_nHandleGoing=-3"},
        {"gone as GoneCid",
         Event::kGone,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleGoing = kGoingAsGoneEvent; },
         same,
         {{PageStep::kGone, kNone}, {PageStep::kQueued, kNone}},
         "[GoneCid(Plant_SRV1:1042)]",
         "Kessel 1 Druck",
         "Meier",
         ""},
        {"gone as a message without recipient",
         Event::kGone,
         true,
         0,
         [](PagerSnapshot& s) { s.m_nHandleGoing = kGoingAsMessage; },
         [](CWinCCAlarm& a) {
             // Recipient and alternative text change together. The logged text is "GEHT Druck
             // weg", so the text is already complete when the missing recipient is noticed.
             a.m_strTarget.clear();
             a.m_strSendText = "Druck weg";
         },
         {{PageStep::kGone, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kNoRecipient}},
         "",
         "GEHT Druck weg",
         "",
         ""},
        {"come of a message not in the catalogue",
         Event::kNew,
         false,
         kMsgStateCome,
         none,
         same,
         {{PageStep::kCame, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kNotInCatalogue}},
         "",
         "",
         "",
         ""},
        {"acknowledgement of a message not in the catalogue",
         Event::kSigned,
         false,
         kMsgStateQuitHorn,
         [](PagerSnapshot& s) { s.m_nHandleSigning = kSigningAsAcknowledgement; },
         same,
         {{PageStep::kAcknowledged, kNone},
          {PageStep::kNotForwarded, NotForwardedReason::kNotInCatalogue}},
         "",
         "",
         "",
         ""},
        {"gone of a message not in the catalogue",
         Event::kGone,
         false,
         kMsgStateGo,
         none,
         same,
         {{PageStep::kGone, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kNotInCatalogue}},
         "",
         "",
         "",
         ""},
        {"a message not in the catalogue on standby",
         Event::kNew,
         false,
         kMsgStateCome,
         [](PagerSnapshot& s) { s.m_nState = kRedundancyStandby; },
         same,
         {{PageStep::kCame, kNone}, {PageStep::kNotForwarded, NotForwardedReason::kStandby}},
         "",
         "",
         "",
         "redundancy state 2"},
        {"a state of a message not in the catalogue that is no event",
         Event::kNew,
         false,
         kMsgStateLock,
         none,
         same,
         {},
         "",
         "",
         "",
         ""},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s = m_owner.GetPagerSnapshot();
            // Applied on top of the copied snapshot, so a case states just what differs from
            // SetUp.
            c.settings(s);
        });
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        CWinCCAlarm alarm = m_alarm;
        c.alarm(alarm);
        // The state number takes the place of an event here: kMsgStateCome is logged as come,
        // kMsgStateQuitHorn as acknowledged and kMsgStateGo as gone. kMsgStateLock is none of
        // these and leaves no row.
        if (!c.inCatalogue) forwarder.OnAlarmNotConfigured(1042, c.state);
        if (c.inCatalogue && c.event == Event::kNew) forwarder.OnAlarmNew(alarm);
        if (c.inCatalogue && c.event == Event::kSigned) forwarder.OnAlarmSigned(alarm);
        if (c.inCatalogue && c.event == Event::kGone) forwarder.OnAlarmGone(alarm);
        // The outbox commits the decision's rows with the command; its delivery tries are its
        // own rows, left out here.
        owner.Outbox().Pump();
        auto rows = owner.Recorder().Rows();
        // Relies on the order of PageStep: kSent and the steps after it are delivery, the ones
        // before it are the event and its decision. A new step must be placed on the right side of
        // kSent.
        rows.erase(
            std::remove_if(rows.begin(), rows.end(),
                           [](const PageLogEntry& row) { return row.step >= PageStep::kSent; }),
            rows.end());
        EXPECT_EQ(StepsOf(rows), c.steps);
        // Leaves out the case without rows. For a wrong number of rows the comparison above has
        // already failed, and the checks below would index past the end.
        if (rows.size() != 2) continue;
        for (const PageLogEntry& row : rows) {
            // The recorder stamps a row, or the outbox when it commits the row with its command.
            EXPECT_TRUE(row.at == 0 || c.steps.back().first == PageStep::kQueued) << row.at;
            EXPECT_EQ(row.project, "\\\\SRV1\\Anlage\\Anlage.mcp");
            EXPECT_EQ(row.messageNumber, 1042);
            // The class is logged as text and comes from the alarm. A message that is not in the
            // catalogue has no alarm data, so class, text and recipient stay empty while number
            // and call id are still known.
            EXPECT_EQ(row.messageClass, c.inCatalogue ? "3" : "");
            EXPECT_EQ(row.callId, "Plant_SRV1:1042");
            EXPECT_EQ(row.text, c.text);
            EXPECT_EQ(row.recipient, c.recipient);
        }
        // The first row records just that the event happened. Command and detail belong to the
        // decision and stand in the second.
        EXPECT_EQ(rows[0].command, "");
        EXPECT_EQ(rows[0].detail, "");
        EXPECT_EQ(rows[1].command, c.command);
        EXPECT_EQ(rows[1].detail, c.detail);
        // What was queued is what reached the server.
        EXPECT_EQ(server->Commands(), c.command.empty() ? Lines{} : Lines{c.command});
    }
}

// The decision's rows of the page log: those the forwarder recorded, and those the outbox
// committed with their command, without the outbox's own delivery rows; of one message when
// a number is given.
std::vector<PageLogEntry> DecisionRows(FakePagerLinks& owner, int32_t number = 0) {
    // Needed first, because the rows of a queued event are committed by the outbox together with
    // its command. Without the pump they would be missing here.
    owner.Outbox().Pump();
    std::vector<PageLogEntry> rows;
    // Taking the rows also empties the recorder, so a later check in the same test starts without
    // them.
    for (PageLogEntry& row : owner.Recorder().TakeRows()) {
        if (row.step >= PageStep::kSent) continue;
        // The default of 0 stands for every message, so the rows of a message numbered 0 can't be
        // picked out this way.
        if (number != 0 && row.messageNumber != number) continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST_F(ForwarderTest, AFullOutboxIsLoggedAsAFault) {
    // Room for a single command, with the limit in bytes left at its usual value, so the number of
    // commands is what fills the outbox.
    m_owner.Outbox().SetLimits(1, CPagerOutbox::kMaxBytes);
    m_forwarder.OnAlarmNew(m_alarm);
    CWinCCAlarm next = m_alarm;
    next.SetNumber(1043);
    // There is no pump between the two events, so the first command still takes up the one place
    // and the second is turned away.
    m_forwarder.OnAlarmNew(next);
    // Copied before DecisionRows pumps, so the last line is the one the refused event wrote
    // itself.
    const std::vector<std::string> lines = m_owner.Lines();
    const auto all = DecisionRows(m_owner);
    // Sorts the rows by message. A refused event's rows are recorded at once and a queued event's
    // rows when its command is committed, so their order in the log need not be that of the
    // events.
    std::vector<PageLogEntry> rows;
    for (const PageLogEntry& row : all) {
        if (row.messageNumber == m_alarm.GetNumber()) rows.push_back(row);
    }
    for (const PageLogEntry& row : all) {
        if (row.messageNumber == 1043) rows.push_back(row);
    }
    ASSERT_EQ(StepsOf(rows), (Steps{{PageStep::kCame, kNone},
                                    {PageStep::kQueued, kNone},
                                    {PageStep::kCame, kNone},
                                    {PageStep::kNotForwarded, NotForwardedReason::kOutboxFull}}));
    EXPECT_EQ(rows[3].messageNumber, 1043);
    EXPECT_EQ(rows[3].command, "");
    // The outbox's own words of refusal, which name the call.
    EXPECT_NE(rows[3].detail.find("Plant_SRV1:1043"), std::string::npos) << rows[3].detail;
    // A refusal for want of room has to count as a fault, since a page that was meant to go out
    // was lost.
    EXPECT_TRUE(PageLogIsFault(rows[3]));
    // The refusal's line is written as before.
    EXPECT_EQ(lines.back(), rows[3].detail + "\n");
}

// Events that wait for the redundancy state are logged when the state decides them; one
// for which the wait had no room is logged as lost for want of room.
TEST_F(ForwarderTest, HeldEventsAreLoggedWhenDecidedOrDropped) {
    m_owner.Change([](PagerSnapshot& s) { s.m_nState = kRedundancyNotRead; });
    // An event of a message that is not in the catalogue is held like the others, so that it keeps
    // its place in the order.
    m_forwarder.OnAlarmNotConfigured(7, kMsgStateCome);
    m_forwarder.OnAlarmNew(m_alarm);
    // Nothing is logged while the state is unknown, for a row written now could not say what
    // became of the event.
    EXPECT_TRUE(m_owner.Recorder().Rows().empty());
    m_owner.Change([](PagerSnapshot& s) { s.m_nState = kRedundancyMaster; });
    m_forwarder.OnStateKnown();
    // The rows follow the order in which the events came in: message 7 with its reason, then the
    // alarm with its command.
    EXPECT_EQ(StepsOf(DecisionRows(m_owner)),
              (Steps{{PageStep::kCame, kNone},
                     {PageStep::kNotForwarded, NotForwardedReason::kNotInCatalogue},
                     {PageStep::kCame, kNone},
                     {PageStep::kQueued, kNone}}));

    m_owner.Change([](PagerSnapshot& s) { s.m_nState = kRedundancyNotRead; });
    // Fills the wait to its last place. The events before were decided above and take up no room,
    // so exactly kMaxHeld fit and are still not logged.
    for (size_t i = 0; i < CAlarmForwarder::kMaxHeld; ++i) m_forwarder.OnAlarmGone(m_alarm);
    EXPECT_TRUE(m_owner.Recorder().Rows().empty());
    // One event more than fits. It is the new event that is dropped, not the oldest one, and both
    // its rows appear at once without waiting for the state.
    m_forwarder.OnAlarmNew(m_alarm);
    const auto rows = m_owner.Recorder().TakeRows();
    ASSERT_EQ(StepsOf(rows), (Steps{{PageStep::kCame, kNone},
                                    {PageStep::kNotForwarded, NotForwardedReason::kOutboxFull}}));
    EXPECT_EQ(rows[1].detail,
              "Morlec: 100000 events wait for the redundancy state, event of message 1042 "
              "dropped");
    // The bare alarm text without KOMMT, because the event was dropped before a message was made
    // of it.
    EXPECT_EQ(rows[1].text, "Kessel 1 Druck");
}

}  // namespace
