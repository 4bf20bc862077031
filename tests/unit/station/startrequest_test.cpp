#include "station/startrequest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct RequestCase {
    const char* name;
    std::vector<std::string> args;
    StartRequest request;
};

class StartRequestWords : public ::testing::TestWithParam<RequestCase> {};

TEST_P(StartRequestWords, OnlyTheExactWordsCount) {
    EXPECT_EQ(StartRequestOf(GetParam().args), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartRequestWords,
    ::testing::Values(RequestCase{"NoWords", {}, StartRequest::Run},
                      RequestCase{"HideAndDebug", {"-HIDE", "/debug"}, StartRequest::Run},
                      RequestCase{"Help", {"--help"}, StartRequest::Help},
                      RequestCase{"Version", {"--version"}, StartRequest::Version},
                      RequestCase{"HelpAfterOptions", {"-HIDE", "--help"}, StartRequest::Help},
                      RequestCase{
                          "FirstOfTheTwoDecides", {"--version", "--help"}, StartRequest::Version},
                      // Every other word stays ignored, however close to the two it comes.
                      RequestCase{"UpperCaseHelp", {"--HELP"}, StartRequest::Run},
                      RequestCase{"SlashHelp", {"/help"}, StartRequest::Run},
                      RequestCase{"ShortHelp", {"-h"}, StartRequest::Run},
                      RequestCase{"HelpWithValue", {"--help=all"}, StartRequest::Run},
                      RequestCase{"SingleDashVersion", {"-version"}, StartRequest::Run},
                      RequestCase{"FileName", {"plant.MCP"}, StartRequest::Run}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(StartTexts, HelpNamesTheProgramFolderAndItsFiles) {
    const std::string help = StartHelpText("/home/op/.config/morlec/morlec");
    EXPECT_NE(help.find("Usage: morlec [-HIDE] [-DEBUG]\n"), std::string::npos);
    EXPECT_NE(help.find("Program folder: /home/op/.config/morlec\n"), std::string::npos);
    EXPECT_NE(help.find("morlec.cfg (settings), morlec.cfg2"), std::string::npos);
}

TEST(StartTexts, VersionIsNameAndVersion) {
    EXPECT_EQ(StartVersionText(), std::string("morlec ") + MORLEC_VERSION + "\n");
}

}  // namespace
