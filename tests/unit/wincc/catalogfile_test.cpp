/*
 * Checks how CWinCCAlarmArray keeps a message catalogue in a tab-separated file beside the
 * program. The fixture points the program path into a fresh folder, so load, merge and save work
 * on one file there. The tests cover the reading rules for lines, quotes and line ends, what a
 * merge takes over, and the exact bytes a save writes. The rest deals with sizes and failures:
 * limits, full disks, links and killed processes, after which the file must be a whole catalogue,
 * old or new.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process/programpath.h"
#include "platform/trace/devtrace.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccalarmarray.h"
#include "tests/support/systemfiles.h"

namespace {

// A path with backslashes, whatever system the test runs on. Only its title counts for the
// catalogue: "Linie1" leads to Linie1.MLX in the program folder.
const std::string kProject = "D:\\Anlagen\\Linie1.MCP";

// A fresh folder that the program path points into for the test's lifetime.
class ScratchProgramFolder {
public:
    // Throws because the ASSERT macros cannot be used in a constructor. The program path is set
    // only after the check, so a failed construction, whose destructor does not run, leaves no
    // setting behind. The file "morlec" itself is not created.
    ScratchProgramFolder() {
        if (!m_folder.Valid()) throw std::runtime_error("mkdtemp failed");
        PlatformSetProgramPathForTest(Path() + "/morlec");
    }
    ~ScratchProgramFolder() { PlatformSetProgramPathForTest(""); }
    // Not copyable: the end of one copy would take back the program path while the other still
    // relied on it.
    ScratchProgramFolder(const ScratchProgramFolder&) = delete;
    ScratchProgramFolder& operator=(const ScratchProgramFolder&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }
    std::vector<std::string> Entries() const { return m_folder.Entries(); }

private:
    TempFolder m_folder{"morlec-records"};
};

// Each test gets its own folder and starts without a catalogue. CatalogName spells out the
// expected path by itself instead of asking GetFileName, so a wrong name in the code under test is
// noticed.
class CatalogFile : public testing::Test {
protected:
    std::string CatalogName() const { return m_folder.File("Linie1.MLX"); }
    void WriteCatalog(const std::string& content) const { WriteWholeFile(CatalogName(), content); }
    // Replaces the catalogue by the given bytes and reads it into a new array, so no record of an
    // earlier call can show up in the result.
    CWinCCAlarmArray Loaded(const std::string& content) const {
        WriteCatalog(content);
        CWinCCAlarmArray array;
        array.LoadFile(TestSystemFiles(), kProject);
        return array;
    }

    ScratchProgramFolder m_folder;
};

// An inactive message without recipients or alternative text. Its priority 5 is not the 0 that a
// line without that column reads as, and a saved line of it ends in "\t5".
CWinCCAlarm Alarm(int32_t number, const std::string& text) {
    CWinCCAlarm alarm;
    alarm.SetNumber(number);
    alarm.m_strText = text;
    alarm.m_nPrio = 5;
    return alarm;
}

// Backslash and slash both have to count as separators, and the project's own folder must play no
// part in the result.
TEST_F(CatalogFile, NameIsTheProjectTitleInTheProgramFolder) {
    EXPECT_EQ(CWinCCAlarmArray::GetFileName(kProject), CatalogName());
    EXPECT_EQ(CWinCCAlarmArray::GetFileName("/srv/projekte/Linie1.MCP"), CatalogName());
}

// The columns are number, active flag, recipients, class, WinCC text, alternative text and
// priority. Type and state have no column, so they have to be 0 after loading.
TEST_F(CatalogFile, LoadReadsEveryColumn) {
    CWinCCAlarmArray array =
        Loaded("12\t1\tMeier;Schulz\t3\tKessel leer\tBitte nachfuellen\t7\r\n");
    ASSERT_EQ(array.GetSize(), 1);
    const CWinCCAlarm& alarm = array[0];
    EXPECT_EQ(alarm.GetNumber(), 12);
    EXPECT_TRUE(alarm.m_bActive);
    EXPECT_EQ(alarm.m_strTarget, "Meier;Schulz");
    EXPECT_EQ(alarm.m_wClass, 3);
    EXPECT_EQ(alarm.m_strText, "Kessel leer");
    EXPECT_EQ(alarm.m_strSendText, "Bitte nachfuellen");
    EXPECT_EQ(alarm.m_nPrio, 7);
    EXPECT_EQ(alarm.m_wType, 0);
    EXPECT_EQ(alarm.m_dwState, 0u);
}

// A line needs at least six fields, which is why "nur fuenf" with its five is dropped. Quotes can
// protect tabs, but not at the price of the line: with the odd quote before "Text" honoured, the
// tabs behind it would vanish and five fields remain, so the line is split at its tabs alone.
// Numbers follow the C prefixes, as 0x10 reads as 16.
TEST_F(CatalogFile, LineRules) {
    struct Case {
        const char* name;
        std::string content;
        // Runs in parallel with texts: entry i of both describes the i-th record that has to
        // survive, so a skipped line has no entry in either.
        std::vector<int32_t> numbers;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"quoted word reads as the word", "1\t0\t\t0\t\"Wort\"\t\t5\r\n", {1}, {"Wort"}},
        {"odd quote that swallows tabs is read by the tabs alone",
         "2\t0\t\t0\t\"Text\tx\tx\r\n3\t0\t\t0\tok\t\r\n",
         {2, 3},
         {"\"Text", "ok"}},
        {"quoted tab of a full line stays in its field",
         "3\t0\t\t0\t\"a\tb\"\t\t5\r\n",
         {3},
         {"a\tb"}},
        {"short lines and empty lines are skipped",
         "4\t0\t\t0\tnur fuenf\r\n\r\n5\t0\t\t0\tsechs\t\r\n",
         {5},
         {"sechs"}},
        {"base 0 numbers",
         "0x10\t1\t\t010\thex\t\t\r\n-7\t2\t\t0x10005\tneg\t\t\r\n",
         {16, -7},
         {"hex", "neg"}},
        {"number beyond 31 bits written negative",
         "-2147483648\t0\t\t0\tmin\t\t\r\n",
         {INT32_MIN},
         {"min"}},
        {"text that is no number reads as 0", "abc\t0\t\t0\tnull\t\t\r\n", {0}, {"null"}},
        {"last line without line end", "6\t0\t\t0\tende\t", {6}, {"ende"}},
        {"LF moves the line start", "junk\n7\t0\t\t0\tlf\t\r\n", {7}, {"lf"}},
        {"form feed and zero byte end lines",
         "8\t0\t\t0\tff\t\f9\t0\t\t0\tnul\t" + std::string(1, '\0') + "\r\n",
         {8, 9},
         {"ff", "nul"}},
        {"fields beyond the seventh are ignored",
         "10\t0\t\t0\tviele\t\t3\tx\ty\r\n",
         {10},
         {"viele"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinCCAlarmArray array = Loaded(c.content);
        // Has to stop the test on a mismatch, since the loop below indexes the array by the
        // expected count.
        ASSERT_EQ(array.GetSize(), static_cast<int>(c.numbers.size()));
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            EXPECT_EQ(array[static_cast<int>(i)].GetNumber(), c.numbers[i]);
            EXPECT_EQ(array[static_cast<int>(i)].m_strText, c.texts[i]);
        }
    }
}

// The class keeps the low 16 bits: 0x10005 becomes 5 and 70000 becomes 4464. The first line ends
// after its sixth field, so its priority falls back to 0, while the second shows that a negative
// priority is kept.
TEST_F(CatalogFile, ColumnConversions) {
    CWinCCAlarmArray array = Loaded("1\t2\t\t0x10005\tx\t\r\n2\t0\t\t70000\ty\t\t-3\r\n");
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_TRUE(array[0].m_bActive);  // any value but 0 is true
    EXPECT_EQ(array[0].m_wClass, 5);  // low 16 bits
    EXPECT_EQ(array[0].m_nPrio, 0);   // six fields: no priority
    EXPECT_EQ(array[1].m_wClass, 70000 & 0xFFFF);
    EXPECT_EQ(array[1].m_nPrio, -3);
}

// The two calls treat a missing file differently: a merge leaves the array as it is, a load
// empties it first, so the message added above is gone afterwards.
TEST_F(CatalogFile, MissingFileLeavesLoadEmptyAndMergeUnchanged) {
    CWinCCAlarmArray array;
    array.Add(Alarm(1, "a"));
    array.MergeFile(TestSystemFiles(), kProject, true);
    ASSERT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array[0].m_strText, "a");
    array.LoadFile(TestSystemFiles(), kProject);
    EXPECT_TRUE(array.IsEmpty());
}

// A load keeps both lines numbered 5. In a merge the first message with that number ends up with
// the choices of the later line, inactive with recipient "B" and text "zwei", and the second
// message with the same number gets nothing.
TEST_F(CatalogFile, DuplicatesLoadTwiceAndMergeIntoTheFirst) {
    CWinCCAlarmArray loaded = Loaded("5\t1\tA\t0\terster\teins\r\n5\t0\tB\t0\tzweiter\tzwei\r\n");
    ASSERT_EQ(loaded.GetSize(), 2);

    CWinCCAlarmArray imported;
    imported.Add(Alarm(5, "neu"));
    imported.Add(Alarm(5, "auch neu"));
    imported.MergeFile(TestSystemFiles(), kProject, true);
    EXPECT_FALSE(imported[0].m_bActive);
    EXPECT_EQ(imported[0].m_strTarget, "B");
    EXPECT_EQ(imported[0].m_strSendText, "zwei");
    EXPECT_EQ(imported[1].m_strSendText, "");
}

// From the file come the active flag, the alternative text and, if keepTargets is set, the
// recipients. Text, class and priority stay those of the import: class 4 and not 9, priority 5 and
// not 2. Message 3 exists only in the file and is not added.
TEST_F(CatalogFile, MergeTakesTheChoicesOnly) {
    WriteCatalog("1\t1\tMeier\t9\talter Text\tanders\t2\r\n3\t1\tSchulz\t0\tweg\t\t5\r\n");
    for (bool keepTargets : {true, false}) {
        SCOPED_TRACE(keepTargets ? "keep recipients" : "recipients from the import");
        CWinCCAlarmArray array;
        CWinCCAlarm imported = Alarm(1, "neuer Text");
        imported.m_wClass = 4;
        imported.m_strTarget = "aus Block";
        array.Add(imported);
        array.Add(Alarm(2, "nicht in der Datei"));
        array.MergeFile(TestSystemFiles(), kProject, keepTargets);
        ASSERT_EQ(array.GetSize(), 2);
        EXPECT_TRUE(array[0].m_bActive);
        EXPECT_EQ(array[0].m_strTarget, keepTargets ? "Meier" : "aus Block");
        EXPECT_EQ(array[0].m_strSendText, "anders");
        EXPECT_EQ(array[0].m_strText, "neuer Text");
        EXPECT_EQ(array[0].m_wClass, 4);
        EXPECT_EQ(array[0].m_nPrio, 5);
        EXPECT_FALSE(array[1].m_bActive);
    }
}

TEST_F(CatalogFile, SaveWritesTheLinesByteForByte) {
    // 2147483648 does not fit a signed 32-bit number and becomes the smallest negative one. The
    // file shows it as "-2147483648", which reads back to the same value.
    CWinCCAlarmArray array;
    CWinCCAlarm a = Alarm(static_cast<int32_t>(2147483648u),
                          "Kessel \xFC"
                          "berlauf");
    a.m_bActive = true;
    a.m_strTarget = "Meier;Schulz";
    // The largest class that 16 bits hold; it must be written as unsigned and not as -1.
    a.m_wClass = 65535;
    a.m_strSendText = "anders";
    a.m_nPrio = -1;
    array.Add(a);
    // The length 8 is given because the literal contains a zero byte. The line written below ends
    // this text at that byte, leaving "bis".
    array.Add(Alarm(3, std::string("bis\0hier", 8)));
    array.SaveFile(TestSystemFiles(), kProject);
    EXPECT_EQ(ReadWholeFile(CatalogName()),
              "-2147483648\t1\tMeier;Schulz\t65535\tKessel \xFC"
              "berlauf\tanders\t-1\r\n"
              "3\t0\t\t0\tbis\t\t5\r\n");

    CWinCCAlarmArray back;
    back.LoadFile(TestSystemFiles(), kProject);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0].GetNumber(), static_cast<int32_t>(2147483648u));
    EXPECT_EQ(back[0].m_strText, a.m_strText);
    EXPECT_EQ(back[0].m_nPrio, -1);
}

// Texts with double quotes in every position, written and read back in each of the three
// text fields at once; tabs and line breaks become blanks as before.
struct QuoteCase {
    // Names the case in the trace of a failure.
    const char* edge;
    // Goes into the recipients, the WinCC text and the alternative text of one message, so quotes
    // in neighbouring fields meet in the same line.
    std::string text;
    // What comes back; it differs from the text only where noted is set (and a tab or line
    // break became a blank).
    std::string storedAs;
    // Set where the save has to report that it left out the last quote. In this table those are
    // the texts with an odd number of quotes and one at each end: three in "\"12\" x\"", a single
    // one in "\"".
    bool noted;
    // What the line today's writer made of the text (it wrote every text as it is) reads as
    // in the WinCC text field: an earlier file reads at least as well as it did.
    std::string earlierFileReads;
};

std::vector<QuoteCase> QuoteCases() {
    // Four quotes, one of them at the start, around 70000 letters, so the quote rules are also
    // tried on a line that does not fit into one read buffer. An earlier file with this text loses
    // just the first quote, hence substr(1) below.
    const std::string longText = "\"" + std::string(70000, 'q') + "\" 12\" \"\xE4\xF6\xFC";
    const std::string longOdd = std::string(70000, 'q') + "\"";
    // The tab case combines both losses: tab, CR and LF become one blank each, and of the three
    // quotes the last is dropped, so the stored text is "\"a b\"  c".
    return {
        {"no quote", "Kessel leer", "Kessel leer", false, "Kessel leer"},
        {"empty", "", "", false, ""},
        {"one quote inside", "Leitung 12\" undicht", "Leitung 12\" undicht", false,
         "Leitung 12\" undicht"},
        {"one quote in a name", "Mei\"er", "Mei\"er", false, "Mei\"er"},
        {"quote at the start", "\"Zitat", "\"Zitat", false, "\"Zitat"},
        {"quote at the end", "Zoll\"", "Zoll\"", false, "Zoll\""},
        {"quoted word", "\"Wort\"", "\"Wort\"", false, "Wort"},
        {"two quotes inside", "a \"b\" c", "a \"b\" c", false, "a \"b\" c"},
        {"quote at the start and inside", "\"a\" b", "\"a\" b", false, "a\" b"},
        {"quote inside and at the end", "a \"b\"", "a \"b\"", false, "a \"b"},
        {"two quotes alone", "\"\"", "\"\"", false, ""},
        {"three quotes inside", "1\" 2\" 3\" x", "1\" 2\" 3\" x", false, "1\" 2\" 3\" x"},
        {"quotes at both ends and inside", "\"a\" \"b\"", "\"a\" \"b\"", false, "a\" \"b"},
        {"odd quotes at both ends", "\"12\" x\"", "\"12\" x", true, "\"12\" x\""},
        {"one quote alone", "\"", "", true, "\""},
        {"quotes with a tab and a line break", "\"a\tb\"\r\nc\"", "\"a b\"  c", true, ""},
        {"Latin-1 letters",
         "Fl\xFC\"ssig \xB0"
         "C\xA0\xFF",
         "Fl\xFC\"ssig \xB0"
         "C\xA0\xFF",
         false,
         "Fl\xFC\"ssig \xB0"
         "C\xA0\xFF"},
        {"longest line", longText, longText, false, longText.substr(1)},
        {"longest line with a lone quote at its end", longOdd, longOdd, false, longOdd},
    };
}

TEST_F(CatalogFile, TextsWithQuotesComeBackByteForByte) {
    const std::vector<QuoteCase> cases = QuoteCases();
    CWinCCAlarmArray array;
    // The index doubles as the message number, which ties each note and each record read back to
    // its case.
    for (size_t i = 0; i < cases.size(); ++i) {
        CWinCCAlarm alarm = Alarm(static_cast<int32_t>(i), cases[i].text);
        alarm.m_bActive = true;
        alarm.m_strTarget = cases[i].text;
        alarm.m_strSendText = cases[i].text;
        alarm.m_nPrio = 3;
        array.Add(alarm);
    }
    std::vector<std::string> notes;
    ASSERT_TRUE(array.SaveFile(TestSystemFiles(), kProject, nullptr, &notes));
    // Only texts that cannot come back as they are get a line, one for each field.
    std::vector<std::string> expectedNotes;
    // Three noted cases with three fields each make nine notes, message by message and in the
    // order in which the fields stand in the line.
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].noted) continue;
        for (const char* what : {"recipients", "text", "alternative text"})
            expectedNotes.push_back("Morlec: Message " + std::to_string(i) +
                                    ": the last double quote of its " + what +
                                    " cannot be stored and is left out\n");
    }
    EXPECT_EQ(notes, expectedNotes);

    CWinCCAlarmArray back;
    back.LoadFile(TestSystemFiles(), kProject);
    ASSERT_EQ(back.GetSize(), static_cast<int>(cases.size()));
    CWinCCAlarmArray merged;
    // Messages with the same numbers but without recipients and alternative text: what they hold
    // after the merge can only come from the file, which shows that merging decodes quotes as
    // loading does.
    for (size_t i = 0; i < cases.size(); ++i) merged.Add(Alarm(static_cast<int32_t>(i), "neu"));
    merged.MergeFile(TestSystemFiles(), kProject, true);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].edge);
        const CWinCCAlarm& alarm = back[static_cast<int>(i)];
        EXPECT_EQ(alarm.GetNumber(), static_cast<int32_t>(i));
        EXPECT_TRUE(alarm.m_bActive);
        EXPECT_EQ(alarm.m_strTarget, cases[i].storedAs);
        // The class stands between the recipients and the text, both full of quotes; a 0 here
        // shows that no quote swallowed the tabs around it.
        EXPECT_EQ(alarm.m_wClass, 0);
        EXPECT_EQ(alarm.m_strText, cases[i].storedAs);
        EXPECT_EQ(alarm.m_strSendText, cases[i].storedAs);
        EXPECT_EQ(alarm.m_nPrio, 3);
        EXPECT_EQ(merged[static_cast<int>(i)].m_strTarget, cases[i].storedAs);
        EXPECT_EQ(merged[static_cast<int>(i)].m_strSendText, cases[i].storedAs);
    }

    // Saved again, what was stored comes back unchanged, without a line.
    notes.clear();
    // A second round has to be stable: the texts already lost what cannot be stored, so nothing is
    // left to report and nothing more may change.
    ASSERT_TRUE(back.SaveFile(TestSystemFiles(), kProject, nullptr, &notes));
    EXPECT_EQ(notes, std::vector<std::string>{});
    CWinCCAlarmArray again;
    again.LoadFile(TestSystemFiles(), kProject);
    ASSERT_EQ(again.GetSize(), back.GetSize());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].edge);
        EXPECT_EQ(again[static_cast<int>(i)].m_strText, cases[i].storedAs);
        EXPECT_EQ(again[static_cast<int>(i)].m_strTarget, cases[i].storedAs);
    }
}

TEST_F(CatalogFile, FilesOfTheEarlierWriterReadAtLeastAsWell) {
    // The earlier writer put every text into its field as it was, so a lone quote swallowed
    // the tabs behind it and the line was skipped.
    for (const QuoteCase& c : QuoteCases()) {
        // With a tab or a line break in it, such a text written as it is would have split its own
        // line.
        if (c.text.find_first_of("\t\r\n") != std::string::npos) continue;  // no line of its own
        SCOPED_TRACE(c.edge);
        // The line is put together by hand, with no quoting applied. A second line follows to show
        // that a lone quote does not reach past the line end. The result can differ from today's
        // files: an old "\"Wort\"" reads as Wort without its quotes.
        CWinCCAlarmArray array =
            Loaded("5\t1\tMeier\t2\t" + c.text + "\tanders\t4\r\n6\t0\t\t0\tdanach\t\t5\r\n");
        ASSERT_EQ(array.GetSize(), 2);
        EXPECT_EQ(array[0].GetNumber(), 5);
        EXPECT_EQ(array[0].m_strTarget, "Meier");
        EXPECT_EQ(array[0].m_wClass, 2);
        EXPECT_EQ(array[0].m_strText, c.earlierFileReads);
        EXPECT_EQ(array[0].m_strSendText, "anders");
        EXPECT_EQ(array[0].m_nPrio, 4);
        EXPECT_EQ(array[1].m_strText, "danach");
    }
    // Quotes in two fields that merge them, in a line of seven fields and in one of six.
    struct Merging {
        const char* edge;
        std::string line;
        std::string target;
        std::string text;
        std::string sendText;
        int32_t prio;
    };
    // Read as a pair, the quotes of "Mei\"er" and "12\" Leitung" would hide the two tabs between
    // them and turn seven fields into five. In the last case they hide one tab, and the six fields
    // left would still pass as a line, with the 4 taken for the alternative text. Each line has to
    // be split at all its tabs instead.
    const Merging merging[] = {
        {"seven fields", "5\t1\tMei\"er\t2\t12\" Leitung\tanders\t4\r\n", "Mei\"er", "12\" Leitung",
         "anders", 4},
        {"six fields", "5\t1\tMei\"er\t2\t12\" Leitung\tanders\r\n", "Mei\"er", "12\" Leitung",
         "anders", 0},
        {"two neighbours", "5\t1\tMeier\t2\tZoll\"\t\"anders\t4\r\n", "Meier", "Zoll\"", "\"anders",
         4},
    };
    for (const Merging& m : merging) {
        SCOPED_TRACE(m.edge);
        CWinCCAlarmArray array = Loaded(m.line);
        ASSERT_EQ(array.GetSize(), 1);
        EXPECT_EQ(array[0].m_strTarget, m.target);
        EXPECT_EQ(array[0].m_wClass, 2);
        EXPECT_EQ(array[0].m_strText, m.text);
        EXPECT_EQ(array[0].m_strSendText, m.sendText);
        EXPECT_EQ(array[0].m_nPrio, m.prio);
    }
}

TEST_F(CatalogFile, LongLinesComeBackWhole) {
    // The prefix "7\t1\tMeier\t0\t", a tab, the alternative text "x" and "\t3" take 16
    // bytes besides the WinCC text; the line ends follow.
    struct Case {
        const char* name;
        size_t textLength;
        size_t sendTextLength;
    };
    // The lengths lie just below, on and just above 4096 bytes, where a reader working in blocks
    // of that size would cut a line; the other cases go far beyond it in one or both texts.
    const Case cases[] = {
        {"alternative text of 5000 characters", 10, 5000},   {"line of 4095 bytes", 4095 - 16, 1},
        {"line of exactly 4096 bytes", 4096 - 16, 1},        {"line of 4097 bytes", 4097 - 16, 1},
        {"texts longer than the read buffer", 70000, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinCCAlarm alarm = Alarm(7, std::string(c.textLength, 't'));
        alarm.m_bActive = true;
        alarm.m_strTarget = "Meier";
        alarm.m_strSendText = std::string(c.sendTextLength, 's');
        alarm.m_nPrio = 3;
        CWinCCAlarmArray array;
        array.Add(alarm);
        // Found again only if the reader meets the right line start behind the long line.
        array.Add(Alarm(8, "danach"));
        array.SaveFile(TestSystemFiles(), kProject);

        CWinCCAlarmArray back;
        back.LoadFile(TestSystemFiles(), kProject);
        ASSERT_EQ(back.GetSize(), 2);
        EXPECT_EQ(back[0].GetNumber(), 7);
        EXPECT_TRUE(back[0].m_bActive);
        EXPECT_EQ(back[0].m_strTarget, "Meier");
        EXPECT_EQ(back[0].m_strText, alarm.m_strText);
        EXPECT_EQ(back[0].m_strSendText, alarm.m_strSendText);
        EXPECT_EQ(back[0].m_nPrio, 3);
        EXPECT_EQ(back[1].GetNumber(), 8);
        EXPECT_EQ(back[1].m_strText, "danach");

        // The merge has to deliver the long alternative text whole as well.
        CWinCCAlarmArray imported;
        imported.Add(Alarm(7, "neu"));
        imported.MergeFile(TestSystemFiles(), kProject, true);
        EXPECT_EQ(imported[0].m_strSendText, alarm.m_strSendText);
        EXPECT_TRUE(imported[0].m_bActive);
    }
}

// Saving no messages is a valid save: the old line has to go and a file of 0 bytes remains, with
// no temporary beside it.
TEST_F(CatalogFile, EmptyCatalogueSavesAnEmptyFile) {
    WriteCatalog("1\t0\t\t0\talt\t\r\n");
    CWinCCAlarmArray().SaveFile(TestSystemFiles(), kProject);
    EXPECT_EQ(ReadWholeFile(CatalogName()), "");
    EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"Linie1.MLX"});
}

TEST_F(CatalogFile, FailedSaveLeavesTheOldFileWhole) {
    const std::string old = "1\t1\tMeier\t0\talt\t\t5\r\n";
    WriteCatalog(old);
    CWinCCAlarmArray array;
    // More than 200000 bytes of text, far above the 4096 that the limit below allows.
    for (int i = 0; i < 2000; ++i) array.Add(Alarm(i, std::string(100, 't')));

    // A file-size limit below the new catalogue makes the write fail part-way, as a full
    // disk would.
    struct sigaction ignore = {}, previous = {};
    // Without this the signal for the exceeded limit would end the test process; ignored, it
    // leaves the save with a failed write.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so this process can raise the soft one
    // again after the save.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Limit and signal handling belong to the whole process, so both are put back right after this
    // call and before any check.
    array.SaveFile(TestSystemFiles(), kProject);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(ReadWholeFile(CatalogName()), old);
    EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"Linie1.MLX"});
}

// A catalogue whose file has exactly `bytes` bytes: nine records, the last one's text
// making up the size (each line is 12 bytes and its text).
CWinCCAlarmArray CatalogueOfSize(size_t bytes) {
    // One digit each for number, active flag, class and priority, six tabs, CR and LF: 12 bytes.
    // That holds only for numbers of one digit, so the catalogue must not grow beyond nine
    // messages.
    constexpr size_t kLine = 12;
    constexpr size_t kText = 400;
    CWinCCAlarmArray array;
    for (int32_t number = 1; number <= 8; ++number) {
        CWinCCAlarm alarm;
        alarm.SetNumber(number);
        alarm.m_strText = std::string(kText, static_cast<char>('a' + number));
        alarm.m_nPrio = 5;
        array.Add(alarm);
    }
    CWinCCAlarm last;
    last.SetNumber(9);
    // Eight lines of 412 bytes and the 12 of this one leave bytes - 3308 for the text, 788 for a
    // file of 4096. A smaller size than 3308 would wrap the unsigned subtraction to a huge length.
    last.m_strText = std::string(bytes - 8 * (kLine + kText) - kLine, 'z');
    last.m_nPrio = 5;
    array.Add(last);
    return array;
}

// The lines of the developer trace while the object lives.
class TraceLines {
public:
    TraceLines() {
        // The sink holds this object's address, which is why the destructor has to remove it and
        // why copying is ruled out.
        DevTraceSetSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~TraceLines() { DevTraceSetSink({}); }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;
    std::string All() const {
        std::string all;
        for (const std::string& line : m_lines) all += line;
        return all;
    }

private:
    std::vector<std::string> m_lines;
};

// The limit itself still counts as allowed: 4096 bytes are saved, 4097 are refused. Saving and
// loading use the same limit here, so whatever a save accepts, the load after it must read back.
TEST_F(CatalogFile, EveryCatalogueThatIsWrittenIsReadBack) {
    constexpr uint64_t kLimit = 4096;
    const std::string old = "1\t1\tMeier\t0\talt\t\t5\r\n";
    struct Case {
        size_t bytes;
        bool saved;
    };
    for (const Case& c : {Case{kLimit - 1, true}, Case{kLimit, true}, Case{kLimit + 1, false},
                          Case{3 * kLimit, false}}) {
        SCOPED_TRACE(c.bytes);
        // Puts the old catalogue back before each case, so a refused save can be told by the old
        // bytes.
        WriteCatalog(old);
        const CWinCCAlarmArray array = CatalogueOfSize(c.bytes);
        std::string reason;
        // Starts after the preparation and ends with the case, so it holds the lines of this save
        // and this load only.
        TraceLines trace;
        const CatalogueSave saved = array.Save(TestSystemFiles(), kProject, kLimit, &reason);
        CWinCCAlarmArray back;
        back.LoadFile(TestSystemFiles(), kProject, kLimit);
        if (c.saved) {
            EXPECT_EQ(saved, CatalogueSave::kSaved);
            EXPECT_EQ(ReadWholeFile(CatalogName()).size(), c.bytes);
            ASSERT_EQ(back.GetSize(), 9);
            // The last message carries the variable length; if it is whole, nothing was cut off at
            // the end of the file.
            EXPECT_EQ(back[8].m_strText, array[8].m_strText);
            EXPECT_EQ(trace.All(), "");
        } else {
            // Refused before anything was written: the old file stays, nothing is left beside.
            EXPECT_EQ(saved, CatalogueSave::kTooLarge);
            EXPECT_EQ(reason,
                      "the catalogue of 9 messages would take more than the 4096 bytes a "
                      "catalogue file may have to be read back; it is not written");
            EXPECT_NE(trace.All().find("Saving " + CatalogName() + " refused: " + reason),
                      std::string::npos)
                << trace.All();
            EXPECT_EQ(ReadWholeFile(CatalogName()), old);
            EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"Linie1.MLX"});
            // The old file is small enough for the limit, so the load finds its one message.
            ASSERT_EQ(back.GetSize(), 1);
            EXPECT_EQ(back[0].m_strTarget, "Meier");
        }
    }
}

TEST_F(CatalogFile, FileAboveTheLimitReadsNothingAndSaysSo) {
    constexpr uint64_t kLimit = 4096;
    // Written without the limit, as another program or a larger limit would.
    for (size_t bytes : {size_t{kLimit}, size_t{kLimit + 1}}) {
        SCOPED_TRACE(bytes);
        ASSERT_TRUE(CatalogueOfSize(bytes).SaveFile(TestSystemFiles(), kProject));
        TraceLines trace;
        CWinCCAlarmArray loaded;
        loaded.LoadFile(TestSystemFiles(), kProject, kLimit);
        CWinCCAlarmArray merged = CatalogueOfSize(kLimit);
        // The file has message 1 as inactive, so this flag tells whether the merge read it: it is
        // cleared by a file of 4096 bytes and stays set when the file is too large.
        merged[0].m_bActive = true;
        merged.MergeFile(TestSystemFiles(), kProject, true, kLimit);
        if (bytes <= kLimit) {
            EXPECT_EQ(loaded.GetSize(), 9);
            EXPECT_FALSE(merged[0].m_bActive);
            EXPECT_EQ(trace.All(), "");
        } else {
            EXPECT_EQ(loaded.GetSize(), 0);
            EXPECT_TRUE(merged[0].m_bActive);
            const std::string line = "Reading " + CatalogName() +
                                     ": it has 4097 bytes, more than the 4096 a catalogue may "
                                     "have; no message is read from it\n";
            // Twice the same line, one from the load and one from the merge.
            EXPECT_EQ(trace.All(), line + line);
        }
    }
}

TEST_F(CatalogFile, SaveIntoAMissingFolderChangesNothing) {
    // Moves the program path into a folder that does not exist. The save has to report failure,
    // and the empty list below shows that it does not create the folder either.
    PlatformSetProgramPathForTest(m_folder.File("fehlt/morlec"));
    CWinCCAlarmArray array;
    array.Add(Alarm(1, "a"));
    EXPECT_FALSE(array.SaveFile(TestSystemFiles(), kProject));
    EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{});
}

// Each case puts bad bytes in front of one good record, which must survive loading, merging and a
// save in the program's own format.
TEST_F(CatalogFile, BadInputLosesNothingBehindIt) {
    std::string junk;
    // Computed instead of random, so the bytes are the same in each run.
    for (int i = 0; i < 70000; ++i) junk += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"binary junk", junk},
        {"a line of 100000 bytes", "1\t0\t\t0\t" + std::string(100000, 'x') + "\t"},
        {"odd quotes", "\"\t\"\"\t\"\r\n\"1\t0\t\t0\tx\t"},
        {"missing fields", "1\r\n\t\r\n\t\t\t\t\t\r\n1\t2"},
    };
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        // The line break added in front closes whatever the bad input left open, so the good
        // record begins a line of its own.
        CWinCCAlarmArray array = Loaded(bad + "\r\n424242\t1\tMeier\t0\tok\t\r\n");
        ASSERT_NE(array.Find(424242), nullptr);
        // Merges the file into the array just loaded from it, so odd records with repeated or zero
        // numbers pass through the merge as well.
        array.MergeFile(TestSystemFiles(), kProject, true);
        array.SaveFile(TestSystemFiles(), kProject);
        CWinCCAlarmArray again;
        again.LoadFile(TestSystemFiles(), kProject);
        const CWinCCAlarm* survivor = again.Find(424242);
        // Stops the test before the pointer is used if the record got lost.
        ASSERT_NE(survivor, nullptr);
        EXPECT_EQ(survivor->m_strText, "ok");
        EXPECT_EQ(survivor->m_strTarget, "Meier");
    }
}

TEST_F(CatalogFile, LineEndsOfOtherSystemsLoadEveryRecord) {
    constexpr int kRecords = 5000;
    const std::pair<const char*, std::string> cases[] = {
        {"CR LF", "\r\n"}, {"LF alone", "\n"}, {"CR alone", "\r"}};
    for (const auto& [name, lineEnd] : cases) {
        SCOPED_TRACE(name);
        std::string content;
        for (int i = 0; i < kRecords; ++i)
            content +=
                std::to_string(i) + "\t1\tMeier\t2\tText " + std::to_string(i) + "\t\t5" + lineEnd;
        CWinCCAlarmArray array = Loaded(content);
        // The exact count also shows that the empty line between CR and LF adds no record.
        ASSERT_EQ(array.GetSize(), kRecords);
        // Samples 0, 499 and so on to 4990: eleven records spread over the whole file.
        for (int i = 0; i < kRecords; i += 499) {
            EXPECT_EQ(array[i].GetNumber(), i);
            EXPECT_EQ(array[i].m_strText, "Text " + std::to_string(i));
            EXPECT_EQ(array[i].m_nPrio, 5);
        }
        // The program itself writes CR LF.
        ASSERT_TRUE(array.SaveFile(TestSystemFiles(), kProject));
        const std::string saved = ReadWholeFile(CatalogName());
        // The beginning of the second line is included, so an extra or missing byte at the line
        // end would show.
        const std::string first = "0\t1\tMeier\t2\tText 0\t\t5\r\n1\t1\t";
        EXPECT_EQ(saved.substr(0, first.size()), first);
    }
}

// Each of these characters is replaced by one blank, so CR LF gives two and lengths stay the same.
// Written as they are, they would start new fields or lines; the count and the numbers checked
// below would then be wrong.
TEST_F(CatalogFile, TextsWithTabsAndLineBreaksLoadBackWhole) {
    struct Case {
        const char* edge;
        std::string text;
        std::string loaded;
    };
    const std::vector<Case> cases = {
        {"tab", "Kessel\tleer", "Kessel leer"},
        {"CR", "Kessel\rleer", "Kessel leer"},
        {"LF", "Kessel\nleer", "Kessel leer"},
        {"CR LF", "Kessel\r\nleer", "Kessel  leer"},
        {"form feed", "Kessel\fleer", "Kessel leer"},
        {"all at the ends", "\t\r\nmitte\n", "   mitte "},
    };
    CWinCCAlarmArray array;
    for (size_t i = 0; i < cases.size(); ++i) {
        CWinCCAlarm alarm = Alarm(static_cast<int32_t>(i), cases[i].text);
        alarm.m_strTarget = "Meier\t" + cases[i].text;
        // The added CR LF puts line breaks at the very end of the field, just before the tab that
        // closes it; they come back as the two blanks expected below.
        alarm.m_strSendText = cases[i].text + "\r\n";
        array.Add(alarm);
    }
    ASSERT_TRUE(array.SaveFile(TestSystemFiles(), kProject));
    CWinCCAlarmArray back;
    back.LoadFile(TestSystemFiles(), kProject);
    ASSERT_EQ(back.GetSize(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].edge);
        const CWinCCAlarm& alarm = back[static_cast<int>(i)];
        EXPECT_EQ(alarm.GetNumber(), static_cast<int32_t>(i));
        EXPECT_EQ(alarm.m_strText, cases[i].loaded);
        EXPECT_EQ(alarm.m_strTarget, "Meier " + cases[i].loaded);
        EXPECT_EQ(alarm.m_strSendText, cases[i].loaded + "  ");
        EXPECT_EQ(alarm.m_nPrio, 5);
    }
}

TEST_F(CatalogFile, SymbolicLinkIsWrittenThrough) {
    std::filesystem::create_directory(m_folder.File("real"));
    const std::string target = m_folder.File("real/Linie1.MLX");
    WriteWholeFile(target, "1\t0\t\t0\talt\t\r\n");
    // The link is relative and so resolves from the folder it lies in. A save that simply renamed
    // its new file over the catalogue name would replace the link with a file and leave the target
    // old, which the two checks below would show.
    ASSERT_EQ(::symlink("real/Linie1.MLX", CatalogName().c_str()), 0);
    CWinCCAlarmArray array;
    array.Add(Alarm(2, "neu"));
    ASSERT_TRUE(array.SaveFile(TestSystemFiles(), kProject));
    EXPECT_TRUE(std::filesystem::is_symlink(CatalogName()));
    EXPECT_EQ(ReadWholeFile(target), "2\t0\t\t0\tneu\t\t5\r\n");
}

TEST_F(CatalogFile, SavesKilledAtRandomMomentsLeaveNothingBehindTheNextSave) {
    // Two catalogues that alternate; the file must always be whole, one of them.
    CWinCCAlarmArray catalogues[2];
    std::string contents[2];
    for (int c = 0; c < 2; ++c) {
        // 3000 and 2500 records, with the catalogue's number in each text: neither a file cut
        // short nor a mixture of the two can equal one of them.
        for (int i = 0; i < 3000 - c * 500; ++i)
            catalogues[c].Add(
                Alarm(i, "Linie " + std::to_string(c) + " Pumpe " + std::to_string(i)));
        ASSERT_TRUE(catalogues[c].SaveFile(TestSystemFiles(), kProject));
        contents[c] = ReadWholeFile(CatalogName());
    }

    // The fixed seed repeats the delays, though not the exact points at which the system stops the
    // child.
    std::mt19937 random(20261216);
    constexpr int kKills = 12;
    size_t left = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves both catalogues in turn without end and never returns into the test
            // code; only the kill ends it.
            for (unsigned i = 0;; ++i) catalogues[i % 2].SaveFile(TestSystemFiles(), kProject);
        }
        // The moment is random within the child's saving: from when its first temporary file
        // appeared to a few milliseconds later.
        EXPECT_TRUE(WaitForTemporaryOf(m_folder.Path(), child));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Counted after waitpid, when the child is gone and can neither add nor remove a file.
        left += TemporaryFilesIn(m_folder.Path());
        const std::string content = ReadWholeFile(CatalogName());
        // Old or new, but whole: at no moment may the catalogue's name lead to a half-written
        // file.
        EXPECT_TRUE(content == contents[0] || content == contents[1]);
    }
    // The kills left temporaries behind, as a crash does (each kill's own are removed by the
    // next saver's first save).
    EXPECT_GT(left, 0u);
    // A single save by this process has to remove what the killed ones left and still write its
    // own catalogue completely.
    ASSERT_TRUE(catalogues[0].SaveFile(TestSystemFiles(), kProject));
    EXPECT_EQ(m_folder.Entries(), std::vector<std::string>{"Linie1.MLX"});
    EXPECT_EQ(ReadWholeFile(CatalogName()), contents[0]);
}

}  // namespace
