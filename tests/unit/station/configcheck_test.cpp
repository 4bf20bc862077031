/*
 * Feeds the configuration check with small folders, mostly in memory, and compares its findings
 * word for word together with the exit code. A table of cases covers what the station would read
 * differently from what is written in the configuration, the redundancy file and the catalogue.
 * Separate tests cover the cap on findings, things that are no regular files, the program's two
 * output streams, and the recipients compared with Tavrix's table. The exit code is 0 without
 * findings, 1 with findings and 2 when a file cannot be used at all.
 */
#include "station/configcheck.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/memoryfs.h"
#include "platform/fs/posixfs.h"
#include "tests/support/tempfolder.h"

namespace {

// The check is given only the path of the configuration and finds the other two itself: the
// redundancy file is the same path with a 2 appended, and the catalogue lies in the same folder
// under the project's file name, so Klaeranlage.MCP leads to Klaeranlage.MLX. Changing one of
// these names means changing the Project line below as well.
constexpr const char* kFolder = "/station";
constexpr const char* kConfig = "/station/morlec.cfg";
constexpr const char* kRedundancy = "/station/morlec.cfg2";
constexpr const char* kCatalogue = "/station/Klaeranlage.MLX";

// A configuration as the window writes it, naming the project whose catalogue is kCatalogue.
const std::string kCleanConfig =
    "[Settings]\r\n"
    "Project=C:\\Projekte\\Klaeranlage\\Klaeranlage.MCP\r\n"
    "HandleSigning=2\r\n"
    "HandleGoing=2\r\n"
    "SignTavrixToCC=1\r\n"
    "UseMessagePriority=0\r\n"
    "OnCloseAction=0\r\n"
    "TxtComming=\" Kommt: \"\r\n"
    "DefaultTarget=Schulz\r\n"
    "SendAllMessages=1\r\n"
    "TextBlock=1;3\r\n"
    "TargetBlock=0\r\n"
    "ValueField={Wert}\r\n"
    "TerminateOnShutdown=0\r\n"
    "exittavrixonclose=1\r\n"
    "\r\n"
    "; set by hand\r\n"
    "[Preselect]\r\n"
    "FilterNumber=10*\r\n"
    "[PageLog]\r\n"
    "KeepDays=30\r\n"
    "MaxSizeMB=512\r\n"
    "[Windows]\r\n"
    "PreselectSize=640,480\r\n"
    "PreselectPos=-1280,0\r\n"
    "DiagnosticsSize=720,420\r\n"
    "MainPos=40,30\r\n";
const std::string kCleanRedundancy = "[Redundancy]\r\nCfgPath2=\\\\SRV2\\Morlec\r\n";
// Shows forms that must pass without a finding: a quoted field with doubled quotes inside, an
// empty recipient, a hexadecimal number (0x3EB is 1003), and a last record of exactly six fields,
// the fewest allowed, which leaves out the priority.
const std::string kCleanCatalogue =
    "1001\t1\tMeier.1\t1\tPumpe 1 gestört\t\t5\r\n"
    "1002\t0\t\t2\t\"Zulauf \"\"A\"\"\"\tZulauf A\t5\r\n"
    "0x3EB\t1\t\t1\tSchieber\t\r\n";

struct CheckCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // within the table.
    const char* name;
    // Full path to content, byte for byte. A path that is not listed stands for a missing file,
    // which is no finding.
    std::map<std::string, std::string> files;
    // 1 when values or lines are in doubt, 2 when a file is too large or holds zero bytes.
    int exitCode;
    // The report's lines, in their order.
    std::vector<std::string> lines;
};

std::map<std::string, std::string> Clean() {
    return {
        {kConfig, kCleanConfig}, {kRedundancy, kCleanRedundancy}, {kCatalogue, kCleanCatalogue}};
}

// Replaces one file and leaves the others clean, so that the expected lines can stem only from the
// bytes given here. A path that Clean() does not hold would be added as a further file.
std::map<std::string, std::string> CleanWith(const std::string& path, const std::string& bytes) {
    std::map<std::string, std::string> files = Clean();
    files[path] = bytes;
    return files;
}

class ConfigCheckCases : public ::testing::TestWithParam<CheckCase> {};

// The lines are compared as a whole and in order, so an extra finding fails a case just as a
// missing one does. Since the expected texts also state what the station makes of a bad value,
// such as 2x read as 2, a change to how the station reads values has to be carried over to the
// check and to this table.
TEST_P(ConfigCheckCases, FindsWhatTheStationWouldReadOtherwise) {
    FsMemoryBackend files;
    ASSERT_EQ(files.MakeFolder(kFolder), 0);
    for (const auto& [path, bytes] : GetParam().files) ASSERT_EQ(files.WriteFile(path, bytes), 0);
    const ConfigCheckReport report = ConfigCheck(files, kConfig);
    EXPECT_EQ(report.Lines(), GetParam().lines);
    EXPECT_EQ(report.ExitCode(), GetParam().exitCode);
    // Nothing is written: the folder holds what the test put there.
    std::vector<std::string> names;
    ASSERT_EQ(files.ListFolder(kFolder, names), 0);
    EXPECT_EQ(names.size(), GetParam().files.size());
}

// Some numbers need working out. Class 70000 wraps at 16 bits: 70000 - 65536 = 4464. The garbage
// strings need an explicit length because a plain literal would end at its first zero byte: 12
// bytes of section line, 15 of entry and 3 more make 30, while the 9 includes the literal's own
// terminating zero. The oversized file exceeds 4194304 bytes by the 12 of its section line, and
// the rest is a valid comment, so only its size counts. HandleGoing=9 is not reported because its
// repeated section is never read.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigCheckCases,
    ::testing::Values(
        CheckCase{"CleanFolder", Clean(), 0, {}},
        // A station without files starts with the defaults; nothing is wrong with that.
        CheckCase{"NoFilesAtAll", {}, 0, {}},
        CheckCase{"NoProjectNoCatalogue", {{kConfig, "[Settings]\r\nHandleGoing=1\r\n"}}, 0, {}},
        CheckCase{"ThreeBadValues",
                  CleanWith(kConfig,
                            "[Settings]\r\n"
                            "Project=Klaeranlage.MCP\r\n"
                            "HandleSigning=7\r\n"
                            "SendAllMessages=yes\r\n"
                            "OnCloseAction=2x\r\n"),
                  1,
                  {"/station/morlec.cfg:3: [Settings] HandleSigning=7: not a whole number "
                   "from 0 to 3",
                   "/station/morlec.cfg:4: [Settings] SendAllMessages=yes: not 0 or 1; it "
                   "reads as 0 (off)",
                   "/station/morlec.cfg:5: [Settings] OnCloseAction=2x: not a whole number from "
                   "0 to 2; it reads as 2"}},
        CheckCase{"ValuesOfTheOtherSections",
                  CleanWith(kConfig,
                            "[Settings]\r\n"
                            "TextBlock=1;17\r\n"
                            "TargetBlock=11\r\n"
                            "[PageLog]\r\n"
                            "KeepDays=+90\r\n"
                            "MaxSizeMB=0\r\n"
                            "[Windows]\r\n"
                            "AssignSize=640x480\r\n"
                            "DiagnosticsPos=10,100001\r\n"),
                  1,
                  {"/station/morlec.cfg:2: [Settings] TextBlock=1;17: \"17\" is no text block "
                   "from 1 to 16; it is left out (no valid block at all means every block)",
                   "/station/morlec.cfg:3: [Settings] TargetBlock=11: not a whole number from "
                   "0 to 10",
                   "/station/morlec.cfg:5: [PageLog] KeepDays=+90: not a whole number from 1 "
                   "to 3650 days; 90 days are used",
                   "/station/morlec.cfg:6: [PageLog] MaxSizeMB=0: not a whole number from 1 to "
                   "1048576 MB; 1024 MB are used",
                   "/station/morlec.cfg:8: [Windows] AssignSize=640x480: not <width>,<height> "
                   "of 1 to 100000 pixels each; the window opens at its own size",
                   "/station/morlec.cfg:9: [Windows] DiagnosticsPos=10,100001: not <x>,<y> of "
                   "-100000 to 100000 pixels each; the window opens where the program puts "
                   "it"}},
        CheckCase{"UnknownKeysAndSections",
                  CleanWith(kConfig,
                            "Project=before.MCP\r\n"
                            "[Settings]\r\n"
                            "HandelSigning=2\r\n"
                            "[Setings]\r\n"
                            "HandleGoing=1\r\n"
                            "[PageLog]\r\n"
                            "KeepDay=10\r\n"),
                  1,
                  {"/station/morlec.cfg:1: Project stands before any section; nothing reads it",
                   "/station/morlec.cfg:3: [Settings] unknown key HandelSigning; nothing reads "
                   "it",
                   "/station/morlec.cfg:4: unknown section [Setings]; nothing reads it",
                   "/station/morlec.cfg:7: [PageLog] unknown key KeepDay; nothing reads it"}},
        // Only the first of a section and of a key counts, so a value added below the first is
        // never read.
        CheckCase{"SecondSectionAndSecondKey",
                  CleanWith(kConfig,
                            "[Settings]\r\n"
                            "HandleSigning=1\r\n"
                            "handlesigning=3\r\n"
                            "[Preselect]\r\n"
                            "[SETTINGS]\r\n"
                            "HandleGoing=9\r\n"),
                  1,
                  {"/station/morlec.cfg:3: [Settings] HandleSigning again; only the first, on "
                   "line 2, is read",
                   "/station/morlec.cfg:5: [SETTINGS] again; only the first, on line 1, is read: "
                   "nothing of this one counts"}},
        CheckCase{"LinesThatAreNoEntry",
                  CleanWith(kConfig, "[Settings]\nHandleSigning 2\n[Preselect\n\t\n; fine\n"),
                  1,
                  {"/station/morlec.cfg:2: \"HandleSigning 2\" is neither a section, an entry "
                   "nor a comment; nothing reads it",
                   "/station/morlec.cfg:3: \"[Preselect\" is neither a section, an entry nor a "
                   "comment; nothing reads it"}},
        CheckCase{"RedundancyFile",
                  CleanWith(kRedundancy, "[Redundancy]\r\nCfgPath=\\\\SRV2\r\n[Settings]\r\n"),
                  1,
                  {"/station/morlec.cfg2:2: [Redundancy] unknown key CfgPath; nothing reads it",
                   "/station/morlec.cfg2:3: unknown section [Settings]; nothing reads it"}},
        CheckCase{"TwoBrokenCatalogueLines",
                  CleanWith(kCatalogue,
                            "1001\t1\tMeier.1\t1\tPumpe 1 gestört\t\t5\r\n"
                            "1002\t1\tZulauf\r\n"
                            "\r\n"
                            "Nummer\t1\t\t1\tSchieber\t\t5\r\n"
                            "1004\t1\t\t1\tRechen\t\t5"),
                  1,
                  {"/station/Klaeranlage.MLX:2: 3 fields where a record has at least 6 separated "
                   "by tabs; the line is skipped",
                   "/station/Klaeranlage.MLX:4: the message number \"Nummer\" is no whole number; "
                   "it reads as 0"}},
        // CR, LF and CR LF all end a line, as the reader takes them.
        CheckCase{"CatalogueFieldsThatReadAsZero",
                  CleanWith(kCatalogue,
                            "1001\tja\t\t1\tPumpe\t\t5\r"
                            "1002\t1\t\t70000\tZulauf\t\t5\n"
                            "1003\t1\t\t1\tRechen\t\tf\xfcnf\r\n"
                            "1004\t1\t\t1\n"),
                  1,
                  {"/station/Klaeranlage.MLX:1: the forwarding flag \"ja\" is no whole number; "
                   "it reads as 0",
                   "/station/Klaeranlage.MLX:2: the class 70000 is beyond 65535; it reads as 4464",
                   "/station/Klaeranlage.MLX:3: the priority \"f\xfcnf\" is no whole number; it "
                   "reads as 0",
                   "/station/Klaeranlage.MLX:4: 4 fields where a record has at least 6 separated "
                   "by tabs; the line is skipped"}},
        CheckCase{"GarbageConfiguration",
                  CleanWith(kConfig, std::string("[Settings]\r\nHandleSigning=1\0\x7f\x01", 30)),
                  2,
                  {"/station/morlec.cfg: holds zero bytes: it is no text file, not a "
                   "configuration file"}},
        CheckCase{"GarbageCatalogue",
                  CleanWith(kCatalogue, std::string("\x89PNG\r\n\0\0", 9)),
                  2,
                  {"/station/Klaeranlage.MLX: holds zero bytes: it is no text file, not a "
                   "catalogue file"}},
        CheckCase{"ConfigurationTooLarge",
                  CleanWith(kConfig, "[Settings]\r\n" + std::string(4 * 1024 * 1024, ';')),
                  2,
                  {"/station/morlec.cfg: has more than the 4194304 bytes a configuration file "
                   "may have; the station reads nothing from it"}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A file of some other kind yields a finding for nearly every line; the report lists the
// first thousand and counts the rest.
TEST(ConfigCheck, ListsAThousandFindingsOfAFileAndCountsTheRest) {
    std::string catalogue;
    // Without a tab each line is a single field and yields exactly one finding.
    for (int i = 0; i < 1500; ++i) catalogue += "kein Datensatz\r\n";
    const std::vector<ConfigFinding> findings = ConfigCheckCatalogueText(catalogue, "x.MLX");
    ASSERT_EQ(findings.size(), kConfigCheckMaxFindings + 1);
    EXPECT_EQ(findings[999].Text(),
              "x.MLX:1000: 1 field where a record has at least 6 separated by tabs; the line "
              "is skipped");
    EXPECT_EQ(findings.back().Text(), "x.MLX: 500 more findings are not listed");
}

// What stands in the place of a file may be anything; none of it holds the check or is read
// whole.
TEST(ConfigCheck, AFolderADeviceOrAFifoIsSaidAndNotRead) {
    FsMemoryBackend files;
    ASSERT_EQ(files.MakeFolder(kFolder), 0);
    // Puts a folder where the configuration file should be. The check goes on to the redundancy
    // file all the same, so both are reported in one run.
    ASSERT_EQ(files.MakeFolder(kConfig), 0);
    ASSERT_EQ(files.MakeDevice(kRedundancy), 0);
    ConfigCheckReport report = ConfigCheck(files, kConfig);
    EXPECT_EQ(report.ExitCode(), 2);
    EXPECT_EQ(report.Lines(),
              (std::vector<std::string>{
                  "/station/morlec.cfg: is a folder, not a configuration file",
                  "/station/morlec.cfg2: is no regular file (a FIFO, a device or a socket), not "
                  "a redundancy file"}));

    TempFolder folder("configcheck");
    ASSERT_TRUE(folder.Valid());
    CPosixFs disk;
    // A real FIFO on disk that nobody writes to. A plain open for reading would wait for a writer,
    // so a check that did not look at the kind of file first would hang here instead of failing.
    ASSERT_EQ(::mkfifo(folder.File("morlec.cfg").c_str(), 0600), 0);
    report = ConfigCheck(disk, folder.File("morlec.cfg"));
    EXPECT_EQ(report.ExitCode(), 2);
    // A single line is expected: the redundancy file is simply absent from this folder, and that
    // is no finding.
    EXPECT_EQ(report.Lines(),
              (std::vector<std::string>{folder.File("morlec.cfg") +
                                        ": is no regular file (a FIFO, a device or a socket), "
                                        "not a configuration file"}));
}

TEST(ConfigCheck, TheProgramsOutputIsUtf8WithTheSummaryApart) {
    FsMemoryBackend files;
    ASSERT_EQ(files.MakeFolder(kFolder), 0);
    // The key is written with single-byte umlauts, FC and DF. The findings keep such bytes as they
    // are, as the table above shows for the priority; only the program's output turns them into
    // the pairs C3 BC and C3 9F. The literal is split so that the e is not taken as part of the
    // escape.
    ASSERT_EQ(files.WriteFile(kConfig,
                              "[Settings]\r\nGr\xfc\xdf"
                              "e=1\r\n"),
              0);
    // The program takes the path without its extension and adds .cfg itself.
    const ConfigCheckOutput output = ConfigCheckProgram(files, "/station/morlec");
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.out,
              "/station/morlec.cfg:2: [Settings] unknown key Gr\xc3\xbc\xc3\x9f"
              "e; nothing reads it\n");
    // The summary goes to the error stream, so the normal output holds nothing but findings, one
    // to a line. It also names the files looked at and marks the one that is missing.
    EXPECT_EQ(output.err,
              "morlec --check: 1 finding; read /station/morlec.cfg, /station/morlec.cfg2 "
              "(missing: the defaults count)\n");
}

// The recipients against Tavrix's table: a name is known as the table gives it and without its
// shift number; each unknown one is one finding on the line of its first record; Tavrix is
// asked only when a recipient is named, and a Tavrix that cannot be asked is a note, no
// finding.
TEST(ConfigCheck, RecipientsTavrixDoesNotKnow) {
    // Makes Meier.1, Meier.2 and plain Meier known, but not Meier.3. The last line has too few
    // fields to count as a recipient, so kurz stays unknown.
    const std::string table =
        "Meier.1\tSMS\t1\tFrueh\tx\r\nMeier.2\tSMS\t1\tSpaet\tx\r\nSchulz\tSMS\t1\tLeit\tx\r\n"
        "M\xFCller.1\tPager\t4711\tFrueh\tx\r\nkurz\tzeile\r\n";
    struct Case {
        const char* name;
        std::string config;
        std::string catalogue;
        // Whether the callback delivers the table; if not, it returns false with a reason.
        bool answers;
        std::vector<std::string> findings;
        // The start of the error output when the recipients could not be checked; empty when no
        // such note may appear.
        std::string note;
        // How often the table is fetched: at most once per run, however many names have to be
        // looked up.
        int asked;
        int status;
    };
    const std::string project = "[Settings]\r\nProject=C:\\P\\Klaeranlage.MCP\r\n";
    const Case cases[] = {
        {"every name known, with and without shift",
         project + "DefaultTarget=Schulz\r\n",
         "1\t1\tMeier.1\t1\ta\t\t5\r\n2\t1\tMeier\t1\tb\t\t5\r\n3\t1\t\t1\tc\t\t5\r\n"
         "4\t1\tM\xFCller\t1\td\t\t5\r\n",
         true,
         {},
         "",
         1,
         0},
        {"unknown names once each, at their first record",
         project,
         "\r\n1\t1\tHuber\t1\ta\t\t5\r\n2\t1\tMeier.3\t1\tb\t\t5\r\n3\t0\tHuber\t1\tc\t\t5\r\n",
         true,
         {"/station/Klaeranlage.MLX:2: recipient \"Huber\" is not known to Tavrix (2 records); "
          "a page to it is refused",
          "/station/Klaeranlage.MLX:3: recipient \"Meier.3\" is not known to Tavrix (1 record); "
          "a page to it is refused"},
         "",
         1,
         1},
        {"case counts, a short table line names nobody",
         project,
         "1\t1\tschulz\t1\ta\t\t5\r\n2\t1\tkurz\t1\tb\t\t5\r\n",
         true,
         {"/station/Klaeranlage.MLX:1: recipient \"schulz\" is not known to Tavrix (1 record); "
          "a page to it is refused",
          "/station/Klaeranlage.MLX:2: recipient \"kurz\" is not known to Tavrix (1 record); a "
          "page to it is refused"},
         "",
         1,
         1},
        {"default recipient unknown",
         project + "DefaultTarget=\"Niemand\"\r\n",
         "",
         true,
         {"/station/morlec.cfg: [Settings] DefaultTarget=Niemand: recipient not known to Tavrix; "
          "a page to it is refused"},
         "",
         1,
         1},
        {"a line that is no record names nobody",
         project,
         "1\t1\tHuber\r\n",
         true,
         {"/station/Klaeranlage.MLX:1: 3 fields where a record has at least 6 separated by "
          "tabs; the line is skipped"},
         "",
         0,
         1},
        {"no recipient named: Tavrix is not asked",
         project,
         "1\t1\t\t1\ta\t\t5\r\n",
         false,
         {},
         "",
         0,
         0},
        {"Tavrix cannot be asked",
         project + "DefaultTarget=Schulz\r\n",
         "1\t1\tHuber\t1\ta\t\t5\r\n",
         false,
         {},
         "morlec --check: recipients not checked: Tavrix does not run (COM error 80080005)\n",
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FsMemoryBackend files;
        ASSERT_EQ(files.MakeFolder(kFolder), 0);
        ASSERT_EQ(files.WriteFile(kConfig, c.config), 0);
        // An empty string means that no catalogue file is created, not that an empty one is.
        if (!c.catalogue.empty()) {
            ASSERT_EQ(files.WriteFile(kCatalogue, c.catalogue), 0);
        }
        int asked = 0;
        // The callback stands in for the query to Tavrix. It counts its calls and fills either the
        // answer or the reason, depending on the case.
        const ConfigCheckOutput output = ConfigCheckProgram(
            files, "/station/morlec", [&](std::string& answer, std::string& why) {
                ++asked;
                if (!c.answers) {
                    why = "Tavrix does not run (COM error 80080005)";
                    return false;
                }
                answer = table;
                return true;
            });
        std::string expected;
        for (const std::string& finding : c.findings) expected += finding + "\n";
        // Only findings may appear here. A failed query must leave this stream empty and the
        // status at 0, since it says nothing about the files.
        EXPECT_EQ(output.out, expected);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(output.status, c.status);
        // Checks both directions: the note must be there when the case expects one and absent when
        // it does not. The reason is compared separately below, and only as a beginning, because
        // more text may follow the note on this stream.
        EXPECT_EQ(output.err.starts_with("morlec --check: recipients not checked"), !c.note.empty())
            << output.err;
        if (!c.note.empty()) {
            EXPECT_TRUE(output.err.starts_with(c.note)) << output.err;
        }
    }
}

}  // namespace
