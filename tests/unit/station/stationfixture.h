#pragma once

// A station in a test: its program in a temporary folder of its own (configuration and
// catalogue files land there), the in-process SCADA backend with a small project, the fake
// Tavrix server behind its spy, the fake info component, the recording trace viewer, the
// fake window, and the tick count held by the test.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fakeclock.h"
#include "platform/fs/posixfs.h"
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

class HeldBackFile;

// The station's files in these tests: the system's, where a test may hold the bytes of one
// file back (HeldBackFile).
class StationFiles : public IFsBackend {
public:
    int OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) override;
    int CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) override {
        return m_system.CreateNew(path, file);
    }
    int Stat(const std::string& path, FsStatus& status) override {
        return m_system.Stat(path, status);
    }
    int StatLink(const std::string& path, FsStatus& status) override {
        return m_system.StatLink(path, status);
    }
    int ReadLink(const std::string& path, std::string& target) override {
        return m_system.ReadLink(path, target);
    }
    int Rename(const std::string& from, const std::string& to) override {
        return m_system.Rename(from, to);
    }
    int Remove(const std::string& path) override { return m_system.Remove(path); }
    int MakeFolder(const std::string& path) override { return m_system.MakeFolder(path); }
    int ListFolder(const std::string& path, std::vector<std::string>& names) override {
        return m_system.ListFolder(path, names);
    }
    int SyncFolder(const std::string& path) override { return m_system.SyncFolder(path); }
    int LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) override {
        return m_system.LockFolder(path, lock);
    }
    std::optional<std::string> FindFirst(const std::string& pattern) override {
        return m_system.FindFirst(pattern);
    }

    // The file held back now (null: none).
    void Hold(HeldBackFile* held);

private:
    CPosixFs m_system;
    std::mutex m_mutex;
    HeldBackFile* m_held = nullptr;  // guarded by m_mutex
};

// A file whose bytes the test holds back: a regular file with the given modification time
// whose readers, through the station's files, wait until Release has written the bytes.
class HeldBackFile {
public:
    HeldBackFile(StationFiles& files, const std::string& path, std::time_t time);
    ~HeldBackFile();
    HeldBackFile(const HeldBackFile&) = delete;
    HeldBackFile& operator=(const HeldBackFile&) = delete;

    bool Valid() const { return m_valid; }
    const std::string& Path() const { return m_path; }
    // Writes the bytes (the time stays) and lets the readers go on; a second call does
    // nothing.
    void Release(const std::string& bytes);
    // Blocks until the bytes are released.
    void WaitReleased();

private:
    StationFiles& m_files;
    std::string m_path;
    std::time_t m_time = 0;
    bool m_valid = false;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bReleased = false;  // guarded by m_mutex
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
    // The commands the alarm handlers sent, without the kept object's recipient request, once
    // the outbox delivered what it holds.
    std::vector<std::string> AlarmCommands() const;

    TempFolder m_folder{"morlec-station"};
    OdkInProcess m_backend;
    std::shared_ptr<FakeTavrixServer> m_tavrix = std::make_shared<FakeTavrixServer>();
    std::shared_ptr<FakeInfo> m_info = std::make_shared<FakeInfo>();
    FakeView m_view;
    // Installed as the trace link's viewer while the test runs.
    RecordingViewer m_viewer;
    // The timer intervals handed to the station when it is made; a test may change them
    // before Open.
    StationTimings m_timings;
    std::unique_ptr<CMorlecStation> m_station;
    // Handed to the station before it opens, when a test sets it.
    IProjectClaim* m_claim = nullptr;
    CStationStatusBoard* m_statusBoard = nullptr;
    uint32_t m_now = 0;
    CFakeClock m_clock{m_now};
    StationFiles m_files;
    StationContext Context() { return {m_clock, m_files, m_backend, m_viewer, m_timings}; }
};
