/*
 * Checks how command line words become a StartRequest, and what the help and version texts
 * contain. Each RequestCase row pairs a word list with the request expected from it, and the
 * parameterized test calls StartRequestOf once per row. The text tests need no fixture: they call
 * plain functions and inspect the returned strings.
 */
#include "station/startrequest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct RequestCase {
    // Becomes the end of the test's name through the generator lambda, so it must be unique among
    // the rows and use only letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    StartRequest request;
};

class StartRequestWords : public ::testing::TestWithParam<RequestCase> {};

// The whole list counts, not just its first word: {"--json", "-HIDE", "--status"} must give
// kStatusJson, although --json comes first and another option stands between the two.
TEST_P(StartRequestWords, OnlyTheWordsOfTheUsageCountInAnyLetterCase) {
    EXPECT_EQ(StartRequestOf(GetParam().args), GetParam().request);
}

// Position decides between competing words. --version beats --help, --help beats --status and
// --status beats --version, a circle that no fixed ranking of the words could satisfy. --json does
// not compete; it only turns kStatus into kStatusJson.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartRequestWords,
    ::testing::Values(
        RequestCase{"NoWords", {}, StartRequest::kRun},
        RequestCase{"HideAndDebug", {"-HIDE", "/debug"}, StartRequest::kRun},
        RequestCase{"Help", {"--help"}, StartRequest::kHelp},
        RequestCase{"Version", {"--version"}, StartRequest::kVersion},
        RequestCase{"Check", {"--check"}, StartRequest::kCheck},
        RequestCase{"CheckAfterOptions", {"/hide", "--check"}, StartRequest::kCheck},
        RequestCase{"HelpBeforeCheck", {"--help", "--check"}, StartRequest::kHelp},
        RequestCase{"HelpAfterOptions", {"-HIDE", "--help"}, StartRequest::kHelp},
        RequestCase{"FirstOfTheTwoDecides", {"--version", "--help"}, StartRequest::kVersion},
        // The usage's words count in any letter case, as "-HIDE" and "/debug" do.
        RequestCase{"UpperCaseHelp", {"--HELP"}, StartRequest::kHelp},
        RequestCase{"ShortHelp", {"-h"}, StartRequest::kHelp},
        RequestCase{"UpperCaseShortHelp", {"-H"}, StartRequest::kHelp},
        RequestCase{"MixedCaseVersion", {"--Version"}, StartRequest::kVersion},
        RequestCase{"UpperCaseCheck", {"--CHECK"}, StartRequest::kCheck},
        // Every other word stays ignored, however close to them it comes.
        RequestCase{"SlashHelp", {"/help"}, StartRequest::kRun},
        RequestCase{"ShortHelpWithMore", {"-hh"}, StartRequest::kRun},
        RequestCase{"ShortOfHelp", {"--hel"}, StartRequest::kRun},
        RequestCase{"HelpWithValue", {"--help=all"}, StartRequest::kRun},
        RequestCase{"SingleDashVersion", {"-version"}, StartRequest::kRun},
        RequestCase{"SlashCheck", {"/CHECK"}, StartRequest::kRun},
        RequestCase{"FileName", {"plant.MCP"}, StartRequest::kRun},
        RequestCase{"Status", {"--status"}, StartRequest::kStatus},
        RequestCase{"StatusJson", {"--status", "--json"}, StartRequest::kStatusJson},
        RequestCase{"JsonBeforeStatus", {"--json", "-HIDE", "--status"}, StartRequest::kStatusJson},
        RequestCase{"HelpBeforeStatus", {"--help", "--status"}, StartRequest::kHelp},
        RequestCase{"StatusBeforeVersion", {"--status", "--version"}, StartRequest::kStatus},
        // --json alone asks for nothing; beside --status it counts in any letter case.
        RequestCase{"JsonAlone", {"--json"}, StartRequest::kRun},
        RequestCase{"UpperCaseStatus", {"--STATUS"}, StartRequest::kStatus},
        RequestCase{"StatusWithUpperCaseJson", {"--status", "--JSON"}, StartRequest::kStatusJson},
        RequestCase{"StatusWithJsonOfMore", {"--status", "--jsonx"}, StartRequest::kStatus}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(StartTexts, HelpNamesTheProgramFolderAndItsFiles) {
    // The argument is the program file, not its folder: the last path component must be dropped,
    // which leaves "/home/op/.config/morlec" for the folder line.
    const std::string help = StartHelpText("/home/op/.config/morlec/morlec");
    EXPECT_NE(help.find("Usage: morlec [-HIDE] [-DEBUG]\n"), std::string::npos);
    EXPECT_NE(help.find("       morlec --check\n"), std::string::npos);
    EXPECT_NE(help.find("Program folder: /home/op/.config/morlec\n"), std::string::npos);
    // The line break and the two-space indent are part of the match, so rewrapping the help text
    // fails here even if its words stay the same.
    EXPECT_NE(help.find("morlec.cfg (settings: sections [Settings], [Preselect], [Windows] and\n"
                        "  [PageLog]), morlec.cfg2"),
              std::string::npos);
    EXPECT_NE(help.find("The store morlec.db\n  (the outbox"), std::string::npos);
    EXPECT_NE(help.find("Options may be written in any letter case."), std::string::npos);
    EXPECT_NE(help.find("       morlec --status [--json]\n"), std::string::npos);
    EXPECT_NE(help.find("  --json     with --status: "), std::string::npos);
    EXPECT_NE(help.find("recipients Tavrix does not know"), std::string::npos);
    // The two bytes are the UTF-8 form of the u umlaut. The literal is split after them because
    // the following "be" are hex digits and would otherwise extend the \xBC escape.
    EXPECT_NE(help.find("Info \xC3\xBC"
                        "ber Morlec...,\nBeim Anmelden starten, Testruf senden..."),
              std::string::npos);
    EXPECT_NE(help.find("Rufprotokoll...   the page log"), std::string::npos);
}

TEST(StartTexts, VersionIsNameAndVersion) {
    // The comparison is exact, including the single newline at the end. The std::string on the
    // left makes + join strings.
    EXPECT_EQ(StartVersionText(), std::string("morlec ") + MORLEC_VERSION + "\n");
}

}  // namespace
