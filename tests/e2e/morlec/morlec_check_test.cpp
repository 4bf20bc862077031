// morlec --check as a process in a program folder of its own: it reads the configuration,
// the partner file and the project's catalogue beside the program, prints one finding a line
// and ends with 0 when clean, 1 with findings, 2 when a file cannot be read. It starts no
// window and leaves the folder as it was. It asks tavrix-sim for its recipients when it runs,
// in a runtime folder of the test's own, and says in a note, which is no finding, when it
// cannot: a server that does not run, or one stopped (SIGSTOP), holds it a few seconds at most.

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

namespace {

struct CheckRun {
    int status = -1;
    std::vector<std::string> lines;  // standard output, one finding a line
    std::string errors;              // standard error: the summary
};

class MorlecCheckTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_morlec.Valid());
        ASSERT_TRUE(m_morlec.WriteConfig(ShiftSettings(kPlantProject)));
        ASSERT_TRUE(m_morlec.WriteFile("Klaeranlage.MLX", PlantCatalogue()));
    }

    // Runs the check to its end; the folder holds what it held before.
    CheckRun Check() {
        const std::set<std::string> before = m_morlec.Entries();
        CheckRun run;
        if (!m_morlec.Start({"--check"})) return run;
        run.status = m_morlec.Process().Wait();
        std::istringstream output(m_morlec.Process().Output());
        for (std::string line; std::getline(output, line);) run.lines.push_back(line);
        run.errors = m_morlec.Errors();
        EXPECT_EQ(m_morlec.Entries(), before);
        return run;
    }

    std::string At(const std::string& name, int line) const {
        return m_morlec.File(name) + ":" + std::to_string(line) + ": ";
    }

    // Its runtime folder is the test's own, so a tavrix-sim runs there only when the test
    // starts one.
    Plant m_plant;
    MorlecProgram m_morlec{"morlec-e2e-check"};
};

// The note of a check that found no tavrix-sim in its runtime folder.
const char* const kNoTavrix =
    "morlec --check: recipients not checked: Tavrix does not run (COM error 80080005)\n";

TEST_F(MorlecCheckTest, CleanFolderHasNoFindings) {
    const CheckRun run = Check();
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.errors,
              kNoTavrix + ("morlec --check: no findings; read " + m_morlec.ConfigFile() + ", " +
                           m_morlec.File("morlec.cfg2") + " (missing: the defaults count), " +
                           m_morlec.File("Klaeranlage.MLX") + "\n"));
}

// The default recipient "Schulz" and the catalogue's "Meier.1" are in tavrix-sim's table.
TEST_F(MorlecCheckTest, CleanFolderWithTavrixKnowingEveryRecipient) {
    ASSERT_TRUE(m_plant.StartTavrix()) << m_plant.Report();
    const CheckRun run = Check();
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.errors, "morlec --check: no findings; read " + m_morlec.ConfigFile() + ", " +
                              m_morlec.File("morlec.cfg2") + " (missing: the defaults count), " +
                              m_morlec.File("Klaeranlage.MLX") + "\n");
    EXPECT_NE(m_plant.TavrixJournal().find("[GetValue(Setup.Targets)]"), std::string::npos)
        << m_plant.TavrixJournal();
}

TEST_F(MorlecCheckTest, RecipientsTavrixDoesNotKnowAreFindings) {
    std::vector<std::string> lines = ShiftSettings(kPlantProject);
    for (std::string& line : lines) {
        if (line.starts_with("DefaultTarget=")) line = "DefaultTarget=Niemand";
    }
    ASSERT_TRUE(m_morlec.WriteConfig(lines));
    // Huber twice, a shift of Meier that the table lacks, and Meier with a known shift.
    std::string catalogue = PlantCatalogue();
    catalogue.insert(catalogue.find("1003\t"),
                     "1010\t1\tHuber\t1\tPumpe 3\t\t5\r\n1011\t1\tMeier.7\t1\tPumpe 4\t\t5\r\n"
                     "1012\t0\tHuber\t1\tPumpe 5\t\t5\r\n");
    ASSERT_TRUE(m_morlec.WriteFile("Klaeranlage.MLX", catalogue));
    ASSERT_TRUE(m_plant.StartTavrix()) << m_plant.Report();
    const CheckRun run = Check();
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  m_morlec.ConfigFile() + ": [Settings] DefaultTarget=Niemand: recipient not known "
                                          "to Tavrix; a page to it is refused",
                  At("Klaeranlage.MLX", 3) +
                      "recipient \"Huber\" is not known to Tavrix (2 records); a page to it is "
                      "refused",
                  At("Klaeranlage.MLX", 4) +
                      "recipient \"Meier.7\" is not known to Tavrix (1 record); a page to it is "
                      "refused"}));
    EXPECT_NE(run.errors.find("morlec --check: 3 findings; read "), std::string::npos)
        << run.errors;
}

// A stopped server takes the connection and never greets: the check gives up on it within its
// deadlines and says so, and the files' findings alone make the exit code.
TEST_F(MorlecCheckTest, StoppedTavrixIsNoteAndNoFinding) {
    ASSERT_TRUE(m_plant.StartTavrix()) << m_plant.Report();
    ASSERT_EQ(::kill(m_plant.TavrixProcess().Pid(), SIGSTOP), 0);
    const std::set<std::string> before = m_morlec.Entries();
    ASSERT_TRUE(m_morlec.Start({"--check"}));
    // Far inside the test's deadline: the check's own deadlines are 1.5 s each.
    const int status = m_morlec.Process().Wait(std::chrono::seconds(10));
    ::kill(m_plant.TavrixProcess().Pid(), SIGCONT);
    EXPECT_EQ(status, 0) << m_morlec.Errors();
    EXPECT_EQ(m_morlec.Entries(), before);
    EXPECT_EQ(m_morlec.Errors().rfind("morlec --check: recipients not checked: Tavrix does not "
                                      "answer in time (COM error 800706BA)\n",
                                      0),
              0u)
        << m_morlec.Errors();
}

TEST_F(MorlecCheckTest, HandEditedConfigurationWithThreeBadValues) {
    std::vector<std::string> lines = ShiftSettings(kPlantProject);
    lines[2] = "SendAllMessages=yes";
    lines[3] = "HandleSigning=7";
    lines.push_back("OnCloseAction=hide");
    ASSERT_TRUE(m_morlec.WriteConfig(lines));
    const CheckRun run = Check();
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  At("morlec.cfg", 3) + "[Settings] SendAllMessages=yes: not 0 or 1; it reads as "
                                        "0 (off)",
                  At("morlec.cfg", 4) + "[Settings] HandleSigning=7: not a whole number from 0 "
                                        "to 3",
                  At("morlec.cfg", 8) + "[Settings] OnCloseAction=hide: not a whole number from "
                                        "0 to 2; it reads as 0"}));
    EXPECT_NE(run.errors.find("morlec --check: 3 findings; read "), std::string::npos)
        << run.errors;
}

TEST_F(MorlecCheckTest, CatalogueWithTwoBrokenLines) {
    std::string catalogue = PlantCatalogue();
    // After the second record: one line cut short, one whose number is a word.
    const size_t third = catalogue.find("1003\t");
    catalogue.insert(third, "1010\t1\tMeier\r\nPumpe\t1\t\t1\tPumpe 3\t\t5\r\n");
    ASSERT_TRUE(m_morlec.WriteFile("Klaeranlage.MLX", catalogue));
    const CheckRun run = Check();
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  At("Klaeranlage.MLX", 3) +
                      "3 fields where a record has at least 6 separated by tabs; the line is "
                      "skipped",
                  At("Klaeranlage.MLX", 4) +
                      "the message number \"Pumpe\" is no whole number; it reads as 0"}));
}

// A FIFO in the place of the partner file neither holds the check nor is read.
TEST_F(MorlecCheckTest, FileThatCannotBeReadEndsWithTwo) {
    ASSERT_EQ(::mkfifo(m_morlec.File("morlec.cfg2").c_str(), 0600), 0);
    const CheckRun run = Check();
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_EQ(run.lines, std::vector<std::string>{m_morlec.File("morlec.cfg2") +
                                                  ": is no regular file (a FIFO, a device or a "
                                                  "socket), not a redundancy file"});
}

}  // namespace
