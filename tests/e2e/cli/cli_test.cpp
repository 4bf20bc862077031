// Every program answers --help with its usage and --version with its name and the
// project's version on standard output, and ends with status 0 at once.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/childprocess.h"
#include "tests/support/tempfolder.h"

namespace {

std::vector<std::string> Programs() {
    std::vector<std::string> names;
    const char* list = std::getenv("MORLEC_CLI_PROGRAMS");
    std::stringstream words(list ? list : "");
    for (std::string name; std::getline(words, name, ',');) names.push_back(name);
    return names;
}

struct Answer {
    int status = -1;
    std::string output;
};

Answer Ask(const std::string& program, const std::vector<std::string>& args) {
    ChildProcess child;
    Answer answer;
    if (!child.Start(program, args)) return answer;
    answer.status = child.Wait();
    answer.output = child.Output();
    return answer;
}

TEST(ProgramWords, VersionIsNameAndTheProjectsVersion) {
    const std::vector<std::string> programs = Programs();
    ASSERT_FALSE(programs.empty());
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const Answer answer = Ask(program, {"--version"});
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.output, program + " " + MORLEC_VERSION + "\n");
    }
}

TEST(ProgramWords, HelpPrintsTheUsageOnStandardOutput) {
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        const Answer answer = Ask(program, {"--help"});
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.output.find("sage: " + program), 1u) << answer.output;
        EXPECT_NE(answer.output.find("--version"), std::string::npos) << answer.output;
    }
}

// A copy of morlec in a folder of its own names that folder; asked for help it starts
// nothing, so no window, instance or file comes of it.
TEST(ProgramWords, MorlecHelpNamesItsProgramFolder) {
    const std::vector<std::string> programs = Programs();
    if (std::find(programs.begin(), programs.end(), "morlec") == programs.end())
        GTEST_SKIP() << "a build without the window layer has no morlec";
    TempFolder folder("morlec-cli");
    ASSERT_TRUE(folder.Valid());
    const std::string copy = folder.File("morlec");
    WriteWholeFile(copy, ReadWholeFile(BuiltProgram("morlec")));
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    const Answer answer = Ask(copy, {"-HIDE", "--help"});
    EXPECT_EQ(answer.status, 0);
    EXPECT_NE(answer.output.find("Program folder: " + folder.Path() + "\n"), std::string::npos)
        << answer.output;
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// A user who types the usage's words in capitals, or "-h", gets the usage, not a station: a
// start would have made files and taken the project's instance.
TEST(ProgramWords, MorlecTakesItsWordsInAnyLetterCase) {
    const std::vector<std::string> programs = Programs();
    if (std::find(programs.begin(), programs.end(), "morlec") == programs.end())
        GTEST_SKIP() << "a build without the window layer has no morlec";
    TempFolder folder("morlec-cli");
    ASSERT_TRUE(folder.Valid());
    const std::string copy = folder.File("morlec");
    WriteWholeFile(copy, ReadWholeFile(BuiltProgram("morlec")));
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    for (const std::string& word : {"--HELP", "-h", "--Help"}) {
        SCOPED_TRACE(word);
        const Answer answer = Ask(copy, {word});
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.output.find("Usage: morlec"), 0u) << answer.output;
    }
    const Answer version = Ask(copy, {"--VERSION"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("morlec ") + MORLEC_VERSION + "\n");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

}  // namespace
