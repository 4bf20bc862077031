// The whole station fed bad input by its peers: events from the paging server that are
// malformed, oversized or not UTF-8, catalogue texts of 64 KiB and with every kind of byte,
// raw states and notifications from the runtime that are not alarms, and a recipient table
// full of broken lines. Nothing crashes, nothing is acknowledged in WinCC or sent to the
// server that should not be, and the program forwards a normal alarm afterwards.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/e2e/station/drill.h"
#include "tests/e2e/station/roadmodel.h"

namespace {

using namespace std::chrono_literals;

// The acknowledgements asked of WinCC, without those of the probe that tells when the
// station has become active.
size_t AcknowledgementsBesidesProbe(const std::string& journal) {
    return LinesWith(journal, "ack ") -
           LinesWith(journal, std::string("ack ") + kProbeMessage + " ");
}

// Texts of 64 KiB make a failing test's message unreadable: each line is cut short.
std::string Cut(const std::string& text) {
    std::string cut;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        cut += text.substr(begin, std::min<size_t>(end - begin, 300));
        cut += end - begin > 300 ? "...\n" : "\n";
        begin = end + 1;
    }
    return cut;
}

class BadInputDrillTest : public testing::Test {
protected:
    // morlec with the settings of a shift and this catalogue, started and active.
    void StartMorlec(const std::string& catalogue) {
        ASSERT_TRUE(m_morlec.Valid());
        ASSERT_TRUE(m_morlec.WriteConfig(ShiftSettings(kPlantProject)));
        ASSERT_TRUE(m_morlec.WriteFile("Klaeranlage.MLX", catalogue));
        ASSERT_TRUE(m_morlec.Start({"-DEBUG"}));
        ASSERT_TRUE(m_plant.WaitActive()) << Cut(m_plant.Report()) << Cut(m_morlec.Errors());
    }

    // Raises the message and waits for its send2 at the server.
    void ExpectForwards(uint32_t number) {
        ASSERT_TRUE(m_plant.WinCC({"raise", std::to_string(number)}));
        EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":" + std::to_string(number)), 30s))
            << Cut(m_plant.Report()) << Cut(m_morlec.Errors());
    }

    Plant m_plant;
    MorlecProgram m_morlec{"morlec-badinput-drill"};
};

struct BadEvent {
    const char* name;
    std::string text;
};

// Event texts that must acknowledge nothing. Each is about message 1002 where it names a
// message at all; none has the form of an acknowledgement of this station's call.
std::vector<BadEvent> BadEvents() {
    const std::string quoteCommaQuote = [] {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "\",\"";
        return text;
    }();
    return {
        {"Empty", ""},
        {"KeywordOnly", "[CallSigned("},
        {"Unclosed", "[CallSigned(\"Schulz\",\"\",\":1002\")"},
        {"TwoFields", "[CallSigned(\"Schulz\",\":1002\")]"},
        {"WrongCase", "[callsigned(\"Schulz\",\"\",\":1002\")]"},
        {"UnquotedFields", "[CallSigned(Schulz,,:1002)]"},
        {"OtherStation", "[CallSigned(\"Schulz\",\"\",\"Linie2_SRV1:1002\")]"},
        {"NotANumber", "[CallSigned(\"Schulz\",\"\",\":abc\")]"},
        // 2^32 + 1002: a number beyond 32 bits saturates, it does not wrap round to 1002.
        {"NumberBeyond32Bits", "[CallSigned(\"Schulz\",\"\",\":4294968298\")]"},
        {"ControlBytes",
         std::string("\x01\x02\x1B\x7F[CallSigned(\"\t\",\"\r\n\",\"\x01:1002\")]")},
        {"QuoteCommaQuoteFlood", "[CallSigned(\"" + quoteCommaQuote + ")]"},
        {"Oversized", "[CallSigned(\"" + std::string(1000000, 'A') + "\",\"\",\"Nord:1002\")]"},
        // Bytes that are not UTF-8 reach the program as they are sent.
        {"NotUtf8", "[CallSigned(\"\xFF\xFE\",\"\xC3\",\"X\xC3:1002\")]"},
        {"NotUtf8Oversized", std::string(900000, '\xFF')},
    };
}

TEST_F(BadInputDrillTest, MalformedAndOversizedEventsAcknowledgeNothing) {
    ASSERT_TRUE(m_plant.Start()) << Cut(m_plant.Report());
    ASSERT_NO_FATAL_FAILURE(StartMorlec(PlantCatalogue()));
    ExpectForwards(1001);
    ASSERT_TRUE(m_plant.WinCC({"raise", "1002"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1002"))) << Cut(m_plant.Report());

    for (const BadEvent& event : BadEvents()) {
        std::string output;
        EXPECT_TRUE(TavrixRequest({"event", event.text}, &output)) << event.name << ": " << output;
    }
    // Events reach the program in the order sent: once this acknowledgement is through,
    // every bad event before it has been handled.
    ASSERT_TRUE(TavrixRequest({"ack", ":1001", "Schulz"}));
    ASSERT_TRUE(m_plant.WaitWinCC("ack 1001 ", 30s))
        << Cut(m_plant.Report()) << Cut(m_morlec.Errors());

    const std::string acks = m_plant.WinCCJournal();
    EXPECT_EQ(AcknowledgementsBesidesProbe(acks), 1u) << acks;
    EXPECT_EQ(CountOf(acks, "ack 1002 "), 0u) << acks;
    const JournalByCall journal = SplitJournal(m_plant.TavrixJournal());
    EXPECT_EQ(journal.commands, 2u) << m_plant.TavrixJournal();
    EXPECT_TRUE(journal.others.empty()) << m_plant.TavrixJournal();
    EXPECT_TRUE(StillRuns(m_morlec.Process())) << Cut(m_morlec.Errors());
    ExpectForwards(1003);
}

// Texts as an import may leave them in the catalogue: 64 KiB, quotes and backslashes, a
// command inside, control bytes, every Latin-1 character; a recipient with quotes. The file
// is split at tabs outside quotes, so each field holds an even number of them.
std::string OddCatalogue() {
    std::string latin1;
    for (int c = 0xA0; c <= 0xFF; ++c) latin1 += static_cast<char>(c);
    return "1001\t1\t\t1\t" + std::string(65536, 'x') + "\t\t5\r\n" +
           "1002\t1\t\t1\tPumpe \"2\" \\ gest\xF6rt \"),[exit()]\" Ende\t\t5\r\n" +
           "1003\t1\t\t1\t" + latin1 + "\t\t5\r\n" + "1004\t1\t\t1\tRechen\t" +
           std::string(65536, '"') + "\t5\r\n" +
           "1005\t1\tMe\"ier\"\\\t1\tSt\x01rung\x7F\t\t5\r\n" +
           "1006\t1\t\t1\tNormal 1006\t\t5\r\n"
           "1007\t1\t\t1\tNormal 1007\t\t5\r\n" +
           std::string(kProbeMessage) + "\t1\t\t4\tProbe\t\t0\r\n";
}

TEST_F(BadInputDrillTest, OddTextsAndNonAlarmStatesSendNothingElse) {
    ASSERT_TRUE(m_plant.Start()) << Cut(m_plant.Report());
    ASSERT_NO_FATAL_FAILURE(StartMorlec(OddCatalogue()));

    // Each odd message gives exactly one line at the server, accepted or refused there;
    // none ends the server or runs a second command.
    for (uint32_t number = 1001; number <= 1005; ++number) {
        const size_t before = JournalCommandCount(m_plant.TavrixJournal());
        ASSERT_TRUE(m_plant.WinCC({"raise", std::to_string(number)}));
        ASSERT_TRUE(
            WaitForCount([&] { return JournalCommandCount(m_plant.TavrixJournal()); }, before + 1))
            << number << "\n"
            << Cut(m_plant.Report()) << Cut(m_morlec.Errors());
    }
    std::string latin1;
    for (int c = 0xA0; c <= 0xFF; ++c) latin1 += static_cast<char>(c);
    EXPECT_NE(m_plant.TavrixJournal().find("ACCEPT [send2(\"Schulz\",\"" + Latin1ToUtf8(latin1) +
                                           "\",\"\","),
              std::string::npos)
        << Cut(m_plant.TavrixJournal());
    EXPECT_NE(
        m_plant.TavrixJournal().find(
            "ACCEPT [send2(\"Schulz\",\"Pumpe \\\"2\\\" \\\\ gest\xC3\xB6rt \\\"),[exit()]\\\" "
            "Ende\","),
        std::string::npos)
        << Cut(m_plant.TavrixJournal());

    // States and notifications that are not alarms of the catalogue: a state with high
    // bits, an invalid state, states of messages the catalogue does not have, codes that
    // are no message notifications, a notification without items.
    const std::vector<std::vector<std::string>> notAlarms = {
        {"state", "1006", "0x10001"},    {"state", "1006", "4"}, {"state", "1006", "0xFFFFFFFF"},
        {"state", "4242", "1"},          {"state", "0", "1"},    {"notify", "0x20001", "1:1007"},
        {"notify", "0x10004", "1:1007"}, {"notify", "MSGADD"},   {"notify", "0x7FFFFFFF"},
    };
    for (const auto& command : notAlarms) ASSERT_TRUE(m_plant.WinCC(command)) << command[0];
    ExpectForwards(1007);

    EXPECT_EQ(JournalCommandCount(m_plant.TavrixJournal()), 6u) << Cut(m_plant.TavrixJournal());
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "[exit()]\n"), 0u) << Cut(m_plant.TavrixJournal());
    EXPECT_EQ(AcknowledgementsBesidesProbe(m_plant.WinCCJournal()), 0u);
    EXPECT_TRUE(StillRuns(m_plant.TavrixProcess()));
    EXPECT_TRUE(StillRuns(m_morlec.Process())) << Cut(m_morlec.Errors());
}

TEST_F(BadInputDrillTest, RecipientTableWithBrokenLinesIsReadAndForwardingGoesOn) {
    // Lines of too few fields, empty names, a quote that never closes, names of 64 KiB,
    // dots and digits in odd places, a table of many lines.
    std::string table =
        "Meier.1\tSMS\t1\tA\tB\n"
        "\tSMS\t1\tA\tB\n"
        "NurDrei\t1\t2\n"
        "\t\t\t\t\t\t\t\n"
        "\"Offen\tSMS\t1\tA\tB\r\n"
        "Team.Nord.3\tSMS\t1\tA\tB\n"
        ".\t.\t.\t.\t.\n"
        "Meier.1a.\tx\tx\tx\tx\n" +
        std::string(65536, 'L') + "\tSMS\t1\tA\tB\n" + "Schulz\t" + std::string(65536, '\t') + "\n";
    for (int i = 0; i < 5000; ++i) table += "Name" + std::to_string(i) + ".\t\t\t\n";
    table += "\"\"\t\"\t\"\t\"\t\"\n";
    TempFolder files("morlec-badinput-targets");
    ASSERT_TRUE(files.Valid());
    ASSERT_TRUE(m_plant.Valid() && m_plant.StartVesk() && m_plant.StartWinCC() &&
                m_plant.StartTavrixWith(files.Write("targets.tsv", table)))
        << Cut(m_plant.Report());
    ASSERT_NO_FATAL_FAILURE(StartMorlec(PlantCatalogue()));
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "ACCEPT [GetValue(Setup.Targets)]\n"), 1u)
        << m_plant.TavrixJournal();

    ExpectForwards(1002);
    ASSERT_TRUE(TavrixRequest({"ack", ":1002", "Meier"}));
    EXPECT_TRUE(m_plant.WaitWinCC("ack 1002 ", 30s)) << Cut(m_plant.Report());
    EXPECT_EQ(SplitJournal(m_plant.TavrixJournal()).commands, 1u) << m_plant.TavrixJournal();
    EXPECT_TRUE(StillRuns(m_morlec.Process())) << Cut(m_morlec.Errors());
}

}  // namespace
