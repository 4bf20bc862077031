#pragma once

// A station in a test: its program in a temporary folder of its own (configuration and
// catalogue files land there), the in-process SCADA backend with a small project, the fake
// Tavrix server behind its spy, the fake info component, the recording trace viewer, the
// fake window, and the tick count held by the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/wincc/inprocess.h"
#include "station/morlecstation.h"
#include "tests/support/tempfolder.h"
#include "tests/support/faketavrix.h"
#include "tests/support/plantproject.h"
#include "tests/support/recordingviewer.h"
#include "tests/unit/station/fakeinfo.h"
#include "tests/unit/station/fakeview.h"

// A local project and one on another computer, as the runtime reports them.
extern const char* const kLocalProject;   // C:\Projekte\Linie1\Linie1.MCP
extern const char* const kRemoteProject;  // \\SRV1\Projekte\Plant.MCP

// A file whose bytes the test holds back: a named pipe with the given modification time that
// the test keeps open for writing, so whoever reads it waits until Release hands over the
// bytes, sees them taken, ends the file and removes the pipe.
class HeldBackFile {
public:
    HeldBackFile(const std::string& path, std::time_t time);
    ~HeldBackFile() { Release(""); }
    HeldBackFile(const HeldBackFile&) = delete;
    HeldBackFile& operator=(const HeldBackFile&) = delete;

    bool Valid() const { return m_fd >= 0; }
    // Writes the bytes, waits until they were read, ends the file; a second call does nothing.
    void Release(const std::string& bytes);

private:
    std::string m_path;
    int m_fd = -1;
};

class StationTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs the station on this thread (the window thread) and opens it.
    CMorlecStation& Open(bool debug = false);
    // The window is destroyed: the station closes and goes.
    void Destroy();

    // One supervision tick as the window's timer gives it: the clock moves on by the last
    // delay asked for, then the mirroring pass and the callbacks it caused have run.
    void Tick();
    // Ticks until the clock has moved on by at least ms.
    void TickFor(uint32_t ms);
    void WaitIdle() { ASSERT_TRUE(m_backend.WaitIdle()); }

    wsim::Engine& Engine() { return m_backend.Engine(); }
    // The engine runs the project under this path, with or without message priorities.
    void RunProject(const std::string& path = kLocalProject, bool priorities = true);

    std::string ProgramFile(const std::string& name) const;
    std::string ConfigFile() const { return ProgramFile("morlec.cfg"); }
    void WriteConfig(const std::string& bytes) const;
    std::string ReadFile(const std::string& path) const;
    // The keys of section "Settings" as the file holds them; empty without a file.
    std::map<std::string, std::string> SettingsKeys() const;

    TempFolder m_folder{"morlec-station"};
    OdkInProcess m_backend;
    std::shared_ptr<FakeTavrixServer> m_tavrix = std::make_shared<FakeTavrixServer>();
    std::shared_ptr<FakeInfo> m_info = std::make_shared<FakeInfo>();
    FakeView m_view;
    // Installed as the trace link's viewer while the test runs.
    RecordingViewer m_viewer;
    std::unique_ptr<CMorlecStation> m_station;
    // Handed to the station before it opens, when a test sets it.
    CProjectClaim* m_claim = nullptr;
    uint32_t m_now = 0;
};
