// Two stations in one process, each handed its own window, runtime, viewer, clock and files:
// what one stores and the time it runs on never reach the other.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/profile.h"
#include "platform/fs/memoryfs.h"
#include "tests/unit/station/stationfixture.h"
#include "wincc/winccackkeeper.h"

namespace {

// The second station: everything it is handed is its own, its files are held in memory.
struct SecondStation {
    explicit SecondStation(const std::string& programFolder) {
        // The program's folder exists in its files too, under the same path as on disk.
        for (size_t at = programFolder.find('/', 1); at != std::string::npos;
             at = programFolder.find('/', at + 1)) {
            files.MakeFolder(programFolder.substr(0, at));
        }
        files.MakeFolder(programFolder);
    }
    ~SecondStation() {
        if (!station) return;
        station->Close();
        backend.WaitIdle();
        station.reset();
    }
    StationContext Context() { return {clock, files, backend, viewer}; }

    FakeView view;
    OdkInProcess backend;
    RecordingViewer viewer;
    CFakeClock clock{7000};
    FsMemoryBackend files;
    std::unique_ptr<CMorlecStation> station;
};

TEST_F(StationTest, TwoStationsInOneProcessKeepTheirOwnFilesAndTime) {
    SecondStation second(m_folder.Path());
    FsStatus folder;
    ASSERT_EQ(second.files.Stat(m_folder.Path(), folder), 0);
    CMorlecStation& first = Open();
    second.station = std::make_unique<CMorlecStation>(second.view, second.Context(), false);
    second.station->Open();

    // A prefix typed at each station goes to that station's configuration file only, though
    // both files have the same path.
    m_view.Type(kIdcTxtComming, "Erste");
    first.OnTextChanged(kIdcTxtComming);
    second.view.Type(kIdcTxtComming, "Zweite");
    second.station->OnTextChanged(kIdcTxtComming);
    EXPECT_EQ(SettingsKeys()["TxtComming"], "Erste");
    EXPECT_EQ(CProfile(second.files, ConfigFile()).ReadString("Settings", "TxtComming", "-"),
              "Zweite");
    EXPECT_EQ(first.Snapshot().Get()->m_strTxtComming, "Erste");
    EXPECT_EQ(second.station->Snapshot().Get()->m_strTxtComming, "Zweite");

    // No runtime runs a project: an acknowledgement kept until the station is known active
    // waits at both, and only the station whose clock passes the keeping time drops it.
    first.AckKeeper().AcknowledgeOnceActive(5);
    second.station->AckKeeper().AcknowledgeOnceActive(5);
    ASSERT_EQ(first.AckKeeper().KeptCount(), 1u);
    m_now += CWinCCAckKeeper::kKeepFor + 1;
    m_clock.Set(m_now);
    first.OnTimer();
    first.WaitMirroringPass();
    WaitIdle();
    second.station->OnTimer();
    ASSERT_TRUE(second.backend.WaitIdle());
    EXPECT_EQ(first.AckKeeper().KeptCount(), 0u);
    EXPECT_EQ(second.station->AckKeeper().KeptCount(), 1u);
}

}  // namespace
