/*
 * Exercises reading and writing of a configuration file through CProfile and its per-section
 * helper CSection: defaults, number parsing, quoting, refused names, line ends and the size limit.
 * The fixture gives each test its own temporary folder and a path at which no file exists yet; a
 * test then compares what is read, or the exact bytes left after a write. Failure texts come from
 * the developer trace or an error string, and the trace has a single sink, so one TraceCapture
 * lives at a time. Two tests fork writers to check that concurrent writes lose no key and that a
 * killed write leaves a whole file.
 */
#include "config/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "config/profilefile.h"
#include "config/profiletext.h"
#include "config/section.h"
#include "config/toolargereports.h"
#include "platform/fs/fsbackend.h"
#include "platform/fs/memoryfs.h"
#include "tests/support/systemfiles.h"
#include "platform/process/programpath.h"
#include "platform/trace/devtrace.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

namespace {

// The developer trace's lines while it lives.
class TraceCapture {
public:
    // The sink captures this, so the object has to stay at its address until the destructor has
    // taken the sink out.
    TraceCapture() {
        DevTraceSetSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    // This body runs before m_lines is destroyed, so no line can reach a dead vector. It leaves no
    // sink set rather than an earlier one, so captures must not be nested.
    ~TraceCapture() { DevTraceSetSink(nullptr); }
    // Only read once the writers are done; the sink is called on the test's thread.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// Waits for a child process and tells whether it exited with code 0.
bool ExitedCleanly(pid_t child) {
    // A child ended by a signal counts as failed too: WIFEXITED is false for it, and the exit code
    // is then not looked at.
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ProfileTest : public testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs on a path
    // without a folder.
    void SetUp() override {
        ASSERT_TRUE(m_folder.Valid());
        m_strFile = m_folder.File("morlec.cfg");
    }
    TempFolder m_folder{"morlec-config"};
    std::string m_strFile;
};

TEST_F(ProfileTest, DefaultFileIsTheProgramPathWithExtensionCfg) {
    PlatformSetProgramPathForTest("/opt/morlec/bin.d/morlec.exe");
    // Only the extension of the last path part is replaced; the dot in bin.d must not be taken for
    // it.
    EXPECT_EQ(CProfile(TestSystemFiles()).GetFileName(), "/opt/morlec/bin.d/morlec.cfg");
    PlatformSetProgramPathForTest("");
}

TEST_F(ProfileTest, MissingFileReadsDefaults) {
    CProfile profile(TestSystemFiles(), m_strFile);
    EXPECT_EQ(profile.ReadString("Settings", "Project", "none"), "none");
    EXPECT_EQ(profile.ReadInt("Settings", "HandleGoing", 7), 7);
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(m_strFile));
}

TEST_F(ProfileTest, FolderInPlaceOfTheFileReadsDefaults) {
    std::filesystem::create_directory(m_strFile);
    EXPECT_EQ(CProfile(TestSystemFiles(), m_strFile).ReadString("Settings", "Project", "none"),
              "none");
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileWithSectionAndEntry) {
    CProfile profile(TestSystemFiles(), m_strFile);
    EXPECT_TRUE(profile.WriteString("Settings", "SendAllMessages", "0"));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Settings]\r\nSendAllMessages=0\r\n");
}

TEST_F(ProfileTest, RemovingFromAMissingFileCreatesNothing) {
    CProfile profile(TestSystemFiles(), m_strFile);
    // A null value asks for removal. Where there is no file the entry is already gone, so the
    // answer is success and nothing is written.
    EXPECT_TRUE(profile.WriteString("Settings", "Project", nullptr));
    EXPECT_FALSE(std::filesystem::exists(m_strFile));
}

TEST_F(ProfileTest, WriteCoreDefaultAndLineBreakRules) {
    struct Case {
        const char* edge;
        const char* value;
        const char* defaultValue;
        const char* stored;  // nullptr: no entry
    };
    // The default is compared with the value as passed in: "a\nb" differs from "a b" and is
    // therefore stored, although the stored text then equals the default.
    const Case cases[] = {
        {"value equal to the default is not stored", "*", "*", nullptr},
        {"value without a default is stored", "*", nullptr, "*"},
        {"letter case counts against the default", "A", "a", "A"},
        {"absent value removes the entry", nullptr, nullptr, nullptr},
        {"CR and LF become blanks", "a\r\nb", nullptr, "a  b"},
        {"default compared before line breaks become blanks", "a\nb", "a b", "a b"},
        {"empty value is stored", "", nullptr, ""},
    };
    CProfile profile(TestSystemFiles(), m_strFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // Each case starts from a stored entry, so where none is expected the write must have
        // removed "old" and not merely skipped storing the new value.
        ASSERT_TRUE(profile.WriteString("S", "k", "old"));
        EXPECT_TRUE(profile.WriteString("S", "k", c.value, c.defaultValue));
        EXPECT_EQ(profile.ReadString("S", "k", "<none>"), c.stored ? c.stored : "<none>");
    }
}

TEST_F(ProfileTest, LongValuesAreCutAtTheLargeBuffer) {
    CProfile profile(TestSystemFiles(), m_strFile);
    for (size_t length : {2027u, 2028u, 2047u, 2048u, 3000u, 59999u, 60000u, 70000u}) {
        SCOPED_TRACE(length);
        // Up to 59999 characters come back whole; 60000 and 70000 are cut to 59999. The different
        // first letter shows that the end is cut off and not the start. The limit belongs to
        // reading: the test with killed writers finds values of 200000 characters complete in the
        // file.
        std::string value(length, 'x');
        value.front() = 'a';
        ASSERT_TRUE(profile.WriteString("S", "k", value.c_str()));
        std::string read = profile.ReadString("S", "k", "");
        EXPECT_EQ(read, value.substr(0, 59999));
    }
}

TEST_F(ProfileTest, ReadIntTakesTheLeadingNumber) {
    struct Case {
        const char* stored;
        int32_t expected;
    };
    // Parsing stops at the first character that does not fit: 12abc gives 12, and 0x1F gives 0
    // because the x ends the number. An entry without a leading number reads as 0, not as the
    // default 99, which is kept for a missing key. Numbers beyond 32 bits end at the nearest limit
    // instead of wrapping.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" 8 ", 8},
        {"\"17\"", 17},
        {"0x1F", 0},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    CProfile profile(TestSystemFiles(), m_strFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteWholeFile(m_strFile, std::string("[S]\r\nk=") + c.stored + "\r\n");
        EXPECT_EQ(profile.ReadInt("S", "k", 99), c.expected);
    }
    EXPECT_EQ(profile.ReadInt("S", "missing", 99), 99);
}

TEST_F(ProfileTest, SectionQuotesValuesWithOuterBlanks) {
    struct Case {
        const char* value;
        const char* line;
    };
    // Quotes are added only for a blank at either end. Inner blanks, a leading tab and the empty
    // value are stored bare.
    const Case cases[] = {
        {" lead", "k=\" lead\""}, {"trail ", "k=\"trail \""}, {"  ", "k=\"  \""},
        {"in side", "k=in side"}, {"\ttab", "k=\ttab"},       {"", "k="},
    };
    CProfile profile(TestSystemFiles(), m_strFile);
    CSection section(profile, "S");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(section.WriteString("k", c.value));
        EXPECT_EQ(ReadWholeFile(m_strFile), std::string("[S]\r\n") + c.line + "\r\n");
        // For the tab only the stored line is checked, not what a read makes of it.
        if (c.value[0] != '\t') {
            std::string read;
            section.GetString("k", read, "<none>");
            EXPECT_EQ(read, c.value);
        }
    }
}

TEST_F(ProfileTest, SectionWritesWithDefaultAndNumbers) {
    CProfile profile(TestSystemFiles(), m_strFile);
    CSection section(profile, "Preselect");
    ASSERT_TRUE(section.WriteString("FilterText", "*"));
    EXPECT_EQ(profile.ReadString("Preselect", "FilterText", ""), "*");
    // Passing the value as its own default removes the entry stored just before; the exact bytes
    // compared at the end confirm that no FilterText line remains.
    ASSERT_TRUE(section.WriteString("FilterText", "*", "*"));
    EXPECT_EQ(profile.ReadString("Preselect", "FilterText", "<none>"), "<none>");

    ASSERT_TRUE(section.WriteInt("n", -12));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Preselect]\r\nn=-12\r\n");
}

TEST_F(ProfileTest, GetBoolIsSetForEveryNumberButZero) {
    WriteWholeFile(m_strFile, "[S]\r\ntwo=2\r\nzero=0\r\ntext=yes\r\n");
    CProfile profile(TestSystemFiles(), m_strFile);
    CSection section(profile, "S");
    struct Case {
        const char* key;
        bool defaultFlag;
        bool expected;
    };
    // "yes" has no leading number and reads as 0, so it gives false even against a default of
    // true. The default decides only when the key is missing.
    const Case cases[] = {
        {"two", false, true},    {"zero", true, false},     {"text", true, false},
        {"missing", true, true}, {"missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Starting from the opposite value, the flag can match only if GetBool really assigned it.
        bool flag = !c.expected;
        section.GetBool(c.key, flag, c.defaultFlag);
        EXPECT_EQ(flag, c.expected);
    }
}

TEST_F(ProfileTest, WritingIntoAJunkFileChangesOnlyThatEntry) {
    // The byte order mark and comment come before the first header, and the binary line needs an
    // explicit length because its leading zero byte would otherwise end the string. The broken
    // header does not close [Settings]: HandleGoing after it is still found there. The last line
    // has no line end.
    const std::string junk = std::string("\xEF\xBB\xBF; made by hand\n[Settings]\n") +
                             "Project=" + std::string(70000, 'p') + "\n" +
                             std::string("\0\x01\xFF\xFE binary\n", 13) +
                             "no equals sign\n\"stray=quote\n[broken header\n" +
                             "HandleGoing = 2 \n\n[Preselect]\nFilterText=a*";
    WriteWholeFile(m_strFile, junk);
    CProfile profile(TestSystemFiles(), m_strFile);
    EXPECT_EQ(profile.ReadString("Settings", "Project", ""), std::string(59999, 'p'));
    EXPECT_EQ(profile.ReadInt("Settings", "HandleGoing", 0), 2);
    EXPECT_EQ(profile.ReadString("Settings", "\"stray", ""), "quote");
    EXPECT_EQ(profile.ReadString("Preselect", "FilterText", ""), "a*");

    // The rewrite has to carry over every other byte, including all 70000 characters of Project,
    // of which a read returns only 59999.
    ASSERT_TRUE(CSection(profile, "Settings").WriteInt("HandleGoing", 1));
    std::string expected = junk;
    // The 17 characters are the old line with its blanks and line feed. The changed entry loses
    // the blanks around the equals sign and gets CR LF, while its neighbours keep their LF.
    expected.replace(expected.find("HandleGoing = 2 \n"), 17, "HandleGoing=1\r\n");
    EXPECT_EQ(ReadWholeFile(m_strFile), expected);

    // The file ends in the middle of a line, so the writer must first add CR LF; otherwise the new
    // entry would be glued to FilterText=a*.
    ASSERT_TRUE(CSection(profile, "Preselect").WriteString("FilterNumber", "1*"));
    EXPECT_EQ(ReadWholeFile(m_strFile), expected + "\r\nFilterNumber=1*\r\n");
}

TEST_F(ProfileTest, InvalidNamesAreRefusedAndReadAsDefault) {
    WriteWholeFile(m_strFile, "[S]\r\na=1\r\n");
    CProfile profile(TestSystemFiles(), m_strFile);
    // Each of these names would be read back as something else: x=y as key x, and the name with
    // the line break would even open a section [T].
    EXPECT_FALSE(profile.WriteString("S", "x=y", "1"));
    EXPECT_FALSE(profile.WriteString("S", "", "1"));
    EXPECT_FALSE(profile.WriteString("S]", "k", "1"));
    EXPECT_FALSE(profile.WriteString("S", "k\r\n[T]", "1"));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[S]\r\na=1\r\n");
    // The key is not trimmed before the lookup, so " a" does not find the entry a.
    EXPECT_EQ(profile.ReadString("S", " a", "def"), "def");
}

TEST_F(ProfileTest, FailedWriteLeavesEverythingAsItWas) {
    struct Case {
        const char* edge;
        std::string file;
    };
    std::filesystem::create_directory(m_folder.File("folder.cfg"));
    // The file inside keeps the folder from being empty, so a writer that cleared the folder away
    // to make room would be noticed by the lost content.
    WriteWholeFile(m_folder.File("folder.cfg/inside"), "kept");
    const Case cases[] = {
        {"folder missing", m_folder.File("missing/morlec.cfg")},
        {"a folder in place of the file", m_folder.File("folder.cfg")},
        {"a file in place of the folder", m_folder.File("folder.cfg/inside/morlec.cfg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // Comparing the number of entries before and after also catches a temporary file left over
        // from the failed attempt.
        size_t entries = m_folder.EntryCount();
        EXPECT_FALSE(CProfile(TestSystemFiles(), c.file).WriteString("Settings", "Project", "x"));
        EXPECT_EQ(m_folder.EntryCount(), entries);
    }
    EXPECT_EQ(ReadWholeFile(m_folder.File("folder.cfg/inside")), "kept");
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("missing")));
}

TEST_F(ProfileTest, WriteKeepsTheModeAndLeavesNoTemporaryFile) {
    WriteWholeFile(m_strFile, "[S]\r\na=1\r\n");
    // A write goes through a temporary file, which would bring its own permissions; 0640 shows
    // whether those of the old file are carried over.
    ASSERT_EQ(::chmod(m_strFile.c_str(), 0640), 0);
    ASSERT_TRUE(CProfile(TestSystemFiles(), m_strFile).WriteString("S", "a", "2"));
    struct stat status {};
    ASSERT_EQ(::stat(m_strFile.c_str(), &status), 0);
    // The mask keeps the permission and special bits and drops the file type, which st_mode holds
    // as well.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(m_folder.EntryCount(), 1u);
}

TEST_F(ProfileTest, ChangeByHandIsSeenByTheNextRead) {
    CProfile profile(TestSystemFiles(), m_strFile);
    ASSERT_TRUE(profile.WriteString("S", "a", "1"));
    // The same profile object reads before and after the change, so content kept from its own
    // write would show up as 1.
    WriteWholeFile(m_strFile, "[S]\r\na=2\r\n");
    EXPECT_EQ(profile.ReadString("S", "a", ""), "2");
}

// A folder in memory where there is one, so that 600 writes, each flushed to disk, take no
// longer than the test may; the locking is the same on every local file system.
class MemoryFolder {
public:
    MemoryFolder() {
        // mkdtemp replaces the X characters in place, so the name must be a writable array. On
        // failure m_path stays empty and the caller keeps its ordinary folder.
        char name[] = "/dev/shm/morlec-profile-XXXXXX";
        if (::mkdtemp(name) != nullptr) m_path = name;
    }
    ~MemoryFolder() {
        // The error code overload does not throw on a failed removal, which matters in a
        // destructor.
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the folder when it dies, while the other object still uses it.
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
    // Empty when there is no memory file system to use.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Each write has to read the file, change it and put it back. Without a lock around the whole
// sequence, two writers could start from the same content and the later one would drop the other's
// key. The keys W0K0 to W1K299 are all different, so the result must hold 600 entries.
TEST_F(ProfileTest, TwoProcessesWritingAtOnceKeepEveryKey) {
    constexpr int kKeys = 300;
    MemoryFolder memory;
    if (!memory.Path().empty()) m_strFile = memory.Path() + "/morlec.cfg";
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it neither returns into the test framework nor runs
        // the destructors that would remove the folders the parent and the other writer still
        // need.
        if (child == 0) {
            CProfile profile(TestSystemFiles(), m_strFile);
            bool all = true;
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = "W" + std::to_string(writer) + "K" + std::to_string(i);
                // The write stands before && all, so it still runs after an earlier one has
                // failed.
                all = profile.WriteString("Keys", key, std::to_string(i).c_str()) && all;
            }
            ::_exit(all ? 0 : 1);
        }
        writers.push_back(child);
    }
    for (pid_t child : writers) EXPECT_TRUE(ExitedCleanly(child));

    // Counting lines finds lost keys as well as keys stored twice, which a lookup by name would
    // miss.
    size_t entries = 0;
    for (const ProfileLine& line : ProfileSplitLines(ReadWholeFile(m_strFile)))
        entries += line.kind == ProfileLineKind::kEntry;
    EXPECT_EQ(entries, 2u * kKeys);
    CProfile profile(TestSystemFiles(), m_strFile);
    for (int writer = 0; writer < 2; ++writer) {
        // Steps of 37 sample 9 keys of each writer, from 0 to 296. The default -1 cannot be
        // mistaken for a stored number.
        for (int i = 0; i < kKeys; i += 37) {
            const std::string key = "W" + std::to_string(writer) + "K" + std::to_string(i);
            EXPECT_EQ(profile.ReadInt("Keys", key, -1), i) << key;
        }
    }
    EXPECT_EQ(TemporaryFilesIn(std::filesystem::path(m_strFile).parent_path().string()), 0u);
}

// The child is killed while it replaces the file, so at each kill the file must hold the old or
// the new value completely, never a part or a mixture. The two values differ in letter and length,
// which makes either fault visible.
TEST_F(ProfileTest, WritesKilledAtRandomMomentsLeaveNothingBehindTheNextWrite) {
    // Two values that alternate; the file must always be whole, with one of them.
    const std::string values[] = {std::string(200000, 'a'), std::string(150000, 'b')};
    const auto wholeFile = [&](const std::string& value) { return "[S]\r\nk=" + value + "\r\n"; };
    CProfile profile(TestSystemFiles(), m_strFile);
    // This first write makes sure that the file exists in whole form even if the first child dies
    // before it has replaced anything.
    ASSERT_TRUE(profile.WriteString("S", "k", values[0].c_str()));

    // The fixed seed repeats the same delays in each run, though the point the child has reached
    // still depends on scheduling.
    std::mt19937 random(20261216);
    constexpr int kKills = 12;
    size_t left = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end; the child stops only by the signal.
            for (unsigned i = 0;; ++i) profile.WriteString("S", "k", values[i % 2].c_str());
        }
        // The moment is random within the child's writing: from when its first temporary file
        // appeared to a few milliseconds later.
        EXPECT_TRUE(WaitForTemporaryOf(m_folder.Path(), child));
        // Delays run from 0 to 2999 microseconds, so the kills spread over different steps of a
        // write.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Counted after waitpid, when the child can no longer create or rename a file.
        left += TemporaryFilesIn(m_folder.Path());
        const std::string content = ReadWholeFile(m_strFile);
        EXPECT_TRUE(content == wholeFile(values[0]) || content == wholeFile(values[1]));
    }
    // The kills left temporaries behind, as a crash does (each kill's own are removed by the
    // next writer's first write).
    EXPECT_GT(left, 0u);
    // This write must not be held up by anything the killed writers held, and it has to clear away
    // the temporary files of the last kill.
    ASSERT_TRUE(profile.WriteString("S", "k", "last"));
    EXPECT_EQ(TemporaryFilesIn(m_folder.Path()), 0u);
    EXPECT_EQ(ReadWholeFile(m_strFile), wholeFile("last"));
}

TEST_F(ProfileTest, SymbolicLinkIsWrittenThrough) {
    std::filesystem::create_directory(m_folder.File("real"));
    const std::string target = m_folder.File("real/morlec.cfg");
    WriteWholeFile(target, "[S]\r\na=1\r\n");
    // The target is relative and is resolved from the folder of the link, not from the working
    // directory.
    ASSERT_EQ(::symlink("real/morlec.cfg", m_strFile.c_str()), 0);
    CProfile profile(TestSystemFiles(), m_strFile);
    ASSERT_TRUE(profile.WriteString("S", "b", "2"));
    // Renaming a new file onto the link itself would replace it by a regular file and leave the
    // target with its old content.
    EXPECT_TRUE(std::filesystem::is_symlink(m_strFile));
    EXPECT_EQ(ReadWholeFile(target), "[S]\r\na=1\r\nb=2\r\n");
    EXPECT_EQ(profile.ReadString("S", "a", ""), "1");
}

TEST_F(ProfileTest, LineEndsOfOtherSystemsRead) {
    struct Case {
        const char* edge;
        const char* lineEnd;
    };
    // The three line ends must split the same way; if CR alone were not recognised, the whole file
    // would be a single line and each read would give its default.
    const Case cases[] = {{"CR LF", "\r\n"}, {"LF alone", "\n"}, {"CR alone", "\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        const std::string end = c.lineEnd;
        WriteWholeFile(m_strFile, "[Settings]" + end + "Project=a.mcp" + end + "HandleGoing=2" +
                                      end + "[Preselect]" + end + "FilterText=Kessel" + end);
        CProfile profile(TestSystemFiles(), m_strFile);
        EXPECT_EQ(profile.ReadString("Settings", "Project", ""), "a.mcp");
        EXPECT_EQ(profile.ReadInt("Settings", "HandleGoing", 0), 2);
        EXPECT_EQ(profile.ReadString("Preselect", "FilterText", "*"), "Kessel");
        // FilterText exists only in [Preselect], so the default shows that the search stops at the
        // next header.
        EXPECT_EQ(profile.ReadString("Settings", "FilterText", "*"), "*");
        // A changed entry is written with CR LF, every other line stays as it was.
        ASSERT_TRUE(profile.WriteString("Settings", "HandleGoing", "3"));
        EXPECT_EQ(ReadWholeFile(m_strFile), "[Settings]" + end + "Project=a.mcp" + end +
                                                "HandleGoing=3\r\n[Preselect]" + end +
                                                "FilterText=Kessel" + end);
    }
}

TEST_F(ProfileTest, FileBeyondTheLimitIsRefusedAndReadsAsDefaults) {
    // The entry stands behind everything else, so the whole file is searched for it.
    const std::string entry = "[S]\r\nk=v\r\n";
    // Builds a file of exactly size bytes: one for the semicolon, two for CR LF and ten for the
    // entry, the rest filled with c. That allows a test of the limit itself and of one byte more.
    const auto comment = [&](size_t size) {
        return ";" + std::string(size - entry.size() - 3, 'c') + "\r\n" + entry;
    };
    struct Case {
        const char* edge;
        std::string content;
        bool refused;
    };
    const Case cases[] = {
        {"20 MB of line feeds", std::string(20000000, '\n') + entry, true},
        {"one byte beyond the limit", comment(kProfileMaxSize + 1), true},
        {"up to the limit", comment(kProfileMaxSize), false},
        {"a quarter million line feeds", std::string(250000, '\n') + entry, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        const std::string& content = c.content;
        WriteWholeFile(m_strFile, content);
        // Created after the file is written and anew in each case, so it holds only the lines of
        // the calls below.
        TraceCapture trace;
        CProfile profile(TestSystemFiles(), m_strFile);
        EXPECT_EQ(profile.ReadString("S", "k", "default"), c.refused ? "default" : "v");
        // In an accepted file k holds v, which has no number and reads as 0; the default 7 appears
        // only when the file is refused.
        EXPECT_EQ(profile.ReadInt("S", "k", 7), c.refused ? 7 : 0);
        EXPECT_EQ(profile.WriteString("S", "k", "w"), !c.refused);
        if (c.refused) {
            const std::string limit = std::to_string(kProfileMaxSize);
            // Refused once for the reads, whatever their number, and once for the write.
            EXPECT_EQ(trace.Lines(),
                      (std::vector<std::string>{
                          "Reading " + m_strFile + " refused: larger than " + limit +
                              " bytes, the defaults are used\n",
                          "Writing " + m_strFile + " failed: larger than " + limit + " bytes\n"}));
            // The refused write must not have shortened or replaced the file.
            EXPECT_EQ(std::filesystem::file_size(m_strFile), content.size());
        } else {
            EXPECT_EQ(trace.Lines(), std::vector<std::string>{});
            EXPECT_EQ(profile.ReadString("S", "k", "default"), "w");
        }
    }
}

TEST_F(ProfileTest, TooLargeFileIsReportedOnceForEachMemoryOfReports) {
    WriteWholeFile(m_strFile, std::string(kProfileMaxSize + 1, '\n'));
    const std::string line = "Reading " + m_strFile + " refused: larger than " +
                             std::to_string(kProfileMaxSize) + " bytes, the defaults are used\n";
    TraceCapture trace;
    // Two stations in one process: each names the file once, however often it reads it.
    CTooLargeReports first, second;
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(CProfile(TestSystemFiles(), m_strFile, first).ReadString("S", "k", "d"), "d");
        EXPECT_EQ(CProfile(TestSystemFiles(), m_strFile, second).ReadInt("S", "k", 7), 7);
    }
    // Six reads leave two lines, one for each object; ReadString and ReadInt do not count
    // separately.
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{line, line}));
    // Changed, the file is named again, once.
    WriteWholeFile(m_strFile, std::string(kProfileMaxSize + 2, '\n'));
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(CProfile(TestSystemFiles(), m_strFile, first).ReadString("S", "k", "d"), "d");
    // Only first has read the changed file, so one line is added and not two.
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{line, line, line}));
}

TEST_F(ProfileTest, FailedWriteSaysWhy) {
    const std::string missing = m_folder.File("missing/morlec.cfg");
    std::filesystem::create_directory(m_folder.File("folder.cfg"));
    struct Case {
        const char* edge;
        std::string file;
        std::string reason;
    };
    // The expected text for ENOENT is taken from the system's own message, so the test does not
    // depend on its wording.
    const Case cases[] = {
        {"folder missing", missing, std::generic_category().message(ENOENT)},
        {"a folder in place of the file", m_folder.File("folder.cfg"), "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        TraceCapture trace;
        EXPECT_FALSE(CProfile(TestSystemFiles(), c.file).WriteString("Settings", "Project", "x"));
        EXPECT_EQ(trace.Lines(),
                  std::vector<std::string>{"Writing " + c.file + " failed: " + c.reason + "\n"});
    }
}

// A run of reads and writes in a folder: what each write answered and why it failed, what
// was read, and the bytes of the file at the end.
std::vector<std::string> ProfileTranscript(IFsBackend& files, const std::string& folder) {
    std::vector<std::string> transcript;
    std::string error;
    // Keeps only what follows the first colon and blank, because the path before it differs
    // between the runs: "Writing /cfg/folder.cfg failed: not a regular file" gives "0  not a
    // regular file". With an empty error find returns npos, adding 1 wraps it to 0, and the entry
    // is just "1 ".
    const auto note = [&](bool written) {
        // The same string serves every call, so it is emptied here to keep the reason of an
        // earlier failure out of a successful entry.
        if (written) error.clear();
        transcript.push_back(std::to_string(written) + " " +
                             error.substr(std::min(error.size(), error.find(": ") + 1)));
    };
    CProfile profile(files, folder + "/morlec.cfg");
    note(profile.WriteString("Settings", "Project", "a.mcp", nullptr, &error));
    note(profile.WriteString("Settings", "TxtComming", "x\r\ny", nullptr, &error));
    // Value and default are equal and no entry exists, so this call must succeed without storing
    // anything.
    note(profile.WriteString("Preselect", "FilterText", "*", "*", &error));
    note(profile.WriteString("Preselect", "FilterClass", "3", nullptr, &error));
    // Removes the entry written first, which leaves TxtComming alone in [Settings].
    note(profile.WriteString("Settings", "Project", nullptr, nullptr, &error));
    transcript.push_back(profile.ReadString("Settings", "TxtComming", "default"));
    transcript.push_back(std::to_string(profile.ReadInt("Preselect", "FilterClass", 0)));
    CProfile missing(files, folder + "/missing/morlec.cfg");
    note(missing.WriteString("Settings", "Project", "b.mcp", nullptr, &error));
    CProfile notAFile(files, folder + "/folder.cfg");
    note(notAFile.WriteString("Settings", "Project", "c.mcp", nullptr, &error));
    transcript.push_back(notAFile.ReadString("Settings", "Project", "default"));
    return transcript;
}

// The in-memory files answer as the disk does, so a test or fuzzer that installs them sees
// what the program does with real files.
TEST_F(ProfileTest, InMemoryFilesGiveTheSameBytesAndFailures) {
    // Catches the trace lines of the writes that are meant to fail; they are not compared here.
    TraceCapture quiet;
    ASSERT_EQ(FsMakeFolder(TestSystemFiles(), m_folder.File("folder.cfg")), 0);
    // The disk and the memory backend each need folder.cfg as a folder beforehand, since the
    // transcript relies on that failure.
    std::vector<std::string> onDisk = ProfileTranscript(TestSystemFiles(), m_folder.Path());
    onDisk.push_back(ReadWholeFile(m_strFile));

    FsMemoryBackend memory;
    ASSERT_EQ(FsMakeFolder(memory, "/cfg"), 0);
    ASSERT_EQ(FsMakeFolder(memory, "/cfg/folder.cfg"), 0);
    std::vector<std::string> inMemory = ProfileTranscript(memory, "/cfg");
    inMemory.push_back(memory.ReadFile("/cfg/morlec.cfg").value_or("<none>"));
    EXPECT_EQ(inMemory, onDisk);
    // Equality alone would also hold if both backends were wrong in the same way, so the bytes are
    // checked against a literal too. CR and LF have become two blanks.
    EXPECT_EQ(onDisk.back(), "[Settings]\r\nTxtComming=x  y\r\n[Preselect]\r\nFilterClass=3\r\n");

    // Beyond the limit the file is refused in memory too.
    ASSERT_EQ(memory.WriteFile("/cfg/large.cfg", std::string(kProfileMaxSize + 1, ';')), 0);
    CProfile large(memory, "/cfg/large.cfg");
    std::string error;
    EXPECT_FALSE(large.WriteString("Settings", "Project", "x", nullptr, &error));
    // The error string carries the same text as the trace line but without its closing line feed.
    EXPECT_EQ(error, "Writing /cfg/large.cfg failed: larger than " +
                         std::to_string(kProfileMaxSize) + " bytes");
}

}  // namespace
