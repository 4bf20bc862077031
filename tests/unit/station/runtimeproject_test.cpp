// Taking over the project the runtime runs (button 1042): the path as the runtime names it is
// applied as a chosen project file is, and nothing changes when there is none to take over.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/odk/odkbackend.h"
#include "tests/unit/station/stationfixture.h"

namespace {

using Keys = std::map<std::string, std::string>;
using Log = std::vector<std::string>;

// A path of the runtime's own form, which names no file on this computer.
constexpr const char* kRuntimeProject = "C:\\Anlagen\\Wasserwerk\\Wasserwerk.MCP";

constexpr const char* kNoProjectToTakeOver =
    "Es l\xE4uft kein WinCC-Projekt, das \xFC"
    "bernommen werden k\xF6nnte.";

TEST_F(StationTest, TakingOverTheRuntimesProjectAppliesItAsAChosenFileIs) {
    RunProject(kRuntimeProject, false);
    {
        std::ofstream catalogue(ProgramFile("Wasserwerk.MLX"), std::ios::binary);
        catalogue << "7\t1\tMeier\t1\tPumpe steht\tPumpe!\t0\r\n";
    }
    CMorlecStation& station = Open();
    ASSERT_FALSE(m_view.Enabled(kIdcImport));
    m_view.TakeLog();

    station.OnClicked(kIdcTakeOverProject);
    EXPECT_TRUE(m_view.MessageBoxes().empty());
    EXPECT_EQ(SettingsKeys(), (Keys{{"Project", kRuntimeProject}}));
    EXPECT_EQ(m_view.Text(kIdcProject), kRuntimeProject);
    EXPECT_EQ(m_view.Caption(), "Morlec - Wasserwerk");
    EXPECT_EQ(station.Settings().m_strProject, kRuntimeProject);
    EXPECT_EQ(station.Snapshot().Get()->m_strProject, kRuntimeProject);
    // The message configuration is open, so the catalogue steps are offered, the catalogue
    // file of the project is read, and the project's lack of priorities is taken over.
    EXPECT_TRUE(station.Link().Connection().IsProjectOpen());
    EXPECT_TRUE(m_view.Enabled(kIdcImport));
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    ASSERT_EQ(alarms.GetSize(), 1);
    EXPECT_EQ(alarms[0].m_strSendText, "Pumpe!");
    EXPECT_FALSE(m_view.Enabled(kIdcUseMessagePriority));
    // No file dialog was asked.
    for (const std::string& entry : m_view.Log())
        EXPECT_EQ(entry.rfind("ChooseProjectFile", 0), std::string::npos) << entry;

    // The supervision connects to it and names it in the status line.
    Tick();
    EXPECT_EQ(m_view.Text(kIdcStatus), kRuntimeProject);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
}

struct NothingToTakeOverCase {
    const char* name;
    // Brings the runtime into the case's state.
    std::function<void(wsim::Engine&)> arrange;
    const char* said;
};

class NothingToTakeOver : public StationTest,
                          public testing::WithParamInterface<NothingToTakeOverCase> {};

TEST_P(NothingToTakeOver, SaysSoAndChangesNothing) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    GetParam().arrange(Engine());
    CMorlecStation& station = Open();
    const std::string config = ReadFile(ConfigFile());
    const auto configTime = std::filesystem::last_write_time(ConfigFile());
    const std::string caption = m_view.Caption();

    station.OnClicked(kIdcTakeOverProject);
    EXPECT_EQ(m_view.MessageBoxes(), Log{GetParam().said});
    EXPECT_EQ(ReadFile(ConfigFile()), config);
    EXPECT_EQ(std::filesystem::last_write_time(ConfigFile()), configTime);
    EXPECT_EQ(m_view.Text(kIdcProject), kLocalProject);
    EXPECT_EQ(m_view.Caption(), caption);
    EXPECT_EQ(station.Settings().m_strProject, kLocalProject);
}

INSTANTIATE_TEST_SUITE_P(
    Station, NothingToTakeOver,
    testing::Values(
        NothingToTakeOverCase{"NoRuntime",
                              [](wsim::Engine& engine) {
                                  engine.InjectFailure(wsim::SimCall::kDMConnect,
                                                       wsim::SimFailure{kOdkErrNoRuntime});
                              },
                              kNoProjectToTakeOver},
        NothingToTakeOverCase{"RuntimeWithoutProject", [](wsim::Engine&) {}, kNoProjectToTakeOver},
        NothingToTakeOverCase{"RuntimeDoesNotAnswer",
                              [](wsim::Engine& engine) {
                                  engine.InjectFailure(wsim::SimCall::kDMGetRuntimeProject,
                                                       wsim::SimFailure{kOdkErrNoAnswer});
                              },
                              "WinCC antwortet nicht. Das laufende Projekt ist nicht bekannt."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, TakingOverTheProjectAlreadySetWritesNothingButAppliesItAgain) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    // WinCC does not run as the window opens: the configuration cannot be opened, and the
    // catalogue steps wait until the project is applied again.
    Engine().InjectFailure(wsim::SimCall::kDMConnect, wsim::SimFailure{kOdkErrNoRuntime});
    CMorlecStation& station = Open();
    ASSERT_FALSE(m_view.Enabled(kIdcImport));
    ASSERT_FALSE(m_view.Enabled(kIdcPreselect));
    const std::string config = ReadFile(ConfigFile());
    {
        std::ofstream catalogue(ProgramFile("Linie1.MLX"), std::ios::binary);
        catalogue << "7\t1\tMeier\t1\tTor offen\tTor!\t0\r\n";
    }

    Engine().ClearFailures();
    RunProject(kLocalProject);
    // With single messages forwarded the preselection is offered too, once the project opens.
    m_view.Tick(kIdcSendAllMessages, false);
    station.OnClicked(kIdcSendAllMessages);
    const std::string withSendAll = ReadFile(ConfigFile());
    ASSERT_NE(withSendAll, config);
    const auto sendAllTime = std::filesystem::last_write_time(ConfigFile());

    station.OnClicked(kIdcTakeOverProject);
    EXPECT_TRUE(m_view.MessageBoxes().empty());
    EXPECT_EQ(ReadFile(ConfigFile()), withSendAll);
    EXPECT_EQ(std::filesystem::last_write_time(ConfigFile()), sendAllTime);
    EXPECT_EQ(m_view.Text(kIdcProject), kLocalProject);
    EXPECT_TRUE(m_view.Enabled(kIdcImport));
    EXPECT_TRUE(m_view.Enabled(kIdcPreselect));
    EXPECT_TRUE(m_view.Enabled(kIdcUseMessagePriority));
    EXPECT_EQ(station.Link().Catalogue().GetAlarmCount(), 1);
}

}  // namespace
