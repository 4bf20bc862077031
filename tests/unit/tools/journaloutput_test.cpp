/*
 * Follows a line of text on its way to a journal entry. The parameterised cases check the priority
 * and the remaining text that VeskLinePriority gives for a line. The journal tests drive
 * CJournalOutput::Write with a callback in the journal's place, which records the entries or
 * answers with an error. The last test uses the sender made by JournalAt instead, and reads what
 * reaches standard error.
 */
#include "tools/vesk/journaloutput.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tools/vesk/linepriority.h"

namespace {

struct PriorityCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string line;
    int priority;
    // What is left once a valid prefix is cut off; without one it equals the line.
    std::string text;
};

class VeskPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(VeskPriority, FromTheLine) {
    const VeskPrioritisedLine result = VeskLinePriority(GetParam().line);
    EXPECT_EQ(result.priority, GetParam().priority);
    EXPECT_EQ(result.text, GetParam().text);
}

// The numbers are syslog priorities: 3 is error, 4 warning, 6 info. The scale ends at 7, so "<8>x"
// has no valid prefix, stays whole and gets 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, VeskPriority,
    ::testing::Values(
        PriorityCase{"PlainLineIsInfo", "Connect(): MSRTStartMsgService:00000000 OK", 6,
                     "Connect(): MSRTStartMsgService:00000000 OK"},
        PriorityCase{"ComErrorIsError", "Morlec: SendAlarmMessage: COM error 80080005", 3,
                     "Morlec: SendAlarmMessage: COM error 80080005"},
        PriorityCase{"FailedInCapitalsIsError", "Morlec: Copying project data FAILED", 3,
                     "Morlec: Copying project data FAILED"},
        PriorityCase{"GermanFailureIsError", "Morlec: Neuaufbau fehlgeschlagen: x", 3,
                     "Morlec: Neuaufbau fehlgeschlagen: x"},
        PriorityCase{"WarningIsWarning", "Warnung: Partnerordner fehlt", 4,
                     "Warnung: Partnerordner fehlt"},
        PriorityCase{"PrefixGivesThePriority", "<2>Morlec: critical", 2, "Morlec: critical"},
        // The prefix is taken before the words: it says what the sender meant.
        PriorityCase{"PrefixBeatsTheWords", "<5>retry after error", 5, "retry after error"},
        PriorityCase{"PrefixOutOfRangeIsText", "<8>x", 6, "<8>x"},
        PriorityCase{"EmptyLineIsInfo", "", 6, ""}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) {
        return std::string(info.param.name);
    });

TEST(VeskJournal, EachSegmentIsAnEntryWithoutItsLineEndInUtf8) {
    std::vector<std::pair<std::string, int>> sent;
    CJournalOutput journal([&](const std::string& text, int priority) {
        sent.emplace_back(text, priority);
        return 0;
    });
    // The byte E4 is an a-umlaut in the Windows code page and must arrive as the two bytes C3 A4.
    // The line end goes, and "fehlgeschlagen" gives priority 3.
    journal.Write("Kl\xE4ranlage: Verbindung fehlgeschlagen\r\n", true);
    journal.Write("\tcontinued\n", false);
    // The explicit length of 13 carries the zero byte into the string; a plain literal would stop
    // there. The entry ends at that byte, so only "cut" is left after the prefix.
    journal.Write(std::string("<4>cut\0after\n", 13), true);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0],
              (std::pair<std::string, int>{"Kl\xC3\xA4ranlage: Verbindung fehlgeschlagen", 3}));
    EXPECT_EQ(sent[1], (std::pair<std::string, int>{"\tcontinued", 6}));
    EXPECT_EQ(sent[2], (std::pair<std::string, int>{"cut", 4}));
}

TEST(VeskJournal, AJournalThatRefusesIsReportedOnceUntilItTakesLinesAgain) {
    int result = -ECONNREFUSED;
    int calls = 0;
    CJournalOutput journal([&](const std::string&, int) {
        ++calls;
        return result;
    });
    testing::internal::CaptureStderr();
    // Lines a and b are refused but give one report between them. Line c is taken, which arms the
    // report again, so d gives the second. All four reach the callback: a refusal does not stop
    // later attempts.
    journal.Write("a\n", true);
    journal.Write("b\n", true);
    result = 0;
    journal.Write("c\n", true);
    result = -ECONNREFUSED;
    journal.Write("d\n", true);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 4);
    size_t count = 0;
    for (size_t at = errors.find("vesk: the journal"); at != std::string::npos;
         at = errors.find("vesk: the journal", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << errors;
}

// Where no journald runs, sd_journal_send drops the entry and answers success; the missing
// socket must still be said, once, as the journal's refusal is.
TEST(VeskJournal, NoJournaldIsReportedOnceOnStandardError) {
    // The first path does not exist, the second exists but is no socket; both must be told as
    // ENOENT. Comparing the whole output also shows that the second line adds no report.
    for (const char* socket : {"/nonexistent-morlec-journal/socket", "/"}) {
        SCOPED_TRACE(socket);
        CJournalOutput journal(CJournalOutput::JournalAt(socket));
        testing::internal::CaptureStderr();
        journal.Write("Morlec: Verbindung zu WinCC\r\n", true);
        journal.Write("Morlec: noch eine Zeile\r\n", true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("vesk: the journal does not take the lines: ") +
                      std::strerror(ENOENT) + "\n");
    }
}

}  // namespace
