/*
 * Sets up and tears down the surroundings of a station test and drives the station with a clock
 * moved by hand. SetUp registers the fakes before a test calls Open, and Tick advances the time
 * and then waits for the work it caused, so checks after it see a settled state. Reads through
 * StationFiles can block on one path until its HeldBackFile is released, which keeps a reading
 * thread in the middle of its pass.
 */
#include "tests/unit/station/stationfixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/fakeclock.h"
#include "platform/info/info.h"
#include "platform/process/programpath.h"
#include "platform/tavrix/tavrix.h"
#include "tests/support/settingsreader.h"
#include "tests/unit/station/orderlog.h"
#include "tests/unit/station/tavrixspy.h"

const char* const kLocalProject = "C:\\Projekte\\Linie1\\Linie1.MCP";
const char* const kRemoteProject = "\\\\SRV1\\Projekte\\Plant.MCP";

namespace {

constexpr uint32_t kOpenedAt = 100000;

}  // namespace

namespace {

bool WriteDated(const std::string& path, const std::string& bytes, std::time_t time) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) return false;
    }
    // The stream's scope has ended, so the file is closed by now; a later flush would replace the
    // modification time set here.
    struct utimbuf times {
        time, time
    };
    return ::utime(path.c_str(), &times) == 0;
}

}  // namespace

int StationFiles::OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) {
    HeldBackFile* held;
    {
        // The lock covers only the copy of the pointer. Waiting for the release with it held would
        // block Hold and every other OpenRead.
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_held;
    }
    // The open follows the wait, so the reader gets the released bytes and not the empty
    // placeholder.
    if (held && path == held->Path()) held->WaitReleased();
    return m_system.OpenRead(path, file);
}

void StationFiles::Hold(HeldBackFile* held) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = held;
}

HeldBackFile::HeldBackFile(StationFiles& files, const std::string& path, std::time_t time)
    : m_files(files), m_path(path), m_time(time) {
    // The file exists at once, empty but already dated; Stat is not held back and sees this time
    // before the release.
    m_valid = WriteDated(path, "", time);
    m_files.Hold(this);
}

HeldBackFile::~HeldBackFile() {
    // Lets a reader that still waits go on. After an earlier Release this returns early and the
    // bytes written then stay.
    Release("");
    m_files.Hold(nullptr);
}

void HeldBackFile::Release(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bReleased) return;
    // Written before the flag is set and the readers are woken. The time is passed again because
    // writing changes it.
    WriteDated(m_path, bytes, m_time);
    m_bReleased = true;
    m_released.notify_all();
}

void HeldBackFile::WaitReleased() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a release that came before the wait, as well as spurious wakeups.
    m_released.wait(lock, [this] { return m_bReleased; });
}

void StationTest::SetUp() {
    ASSERT_TRUE(m_folder.Valid());
    PlatformSetProgramPathForTest(ProgramFile("morlec"));
    m_now = kOpenedAt;
    m_clock.Set(m_now);
    RegisterTavrixSpy(m_tavrix);
    RegisterFakeInfo(m_info);
    // What reaches the viewer goes into the order log as well, as "Viewer <message>".
    m_viewer.SetObserver([](const std::string& message) { OrderLogAdd("Viewer " + message); });
    m_viewer.SetRunning(true);
    OrderLogTake();
    // The station's project files are known to the runtime without running.
    Engine().SetProject(MakeStationProject(), kLocalProject);
}

void StationTest::TearDown() {
    // The station goes first, while the classes and the viewer it works with are still in place.
    Destroy();
    ComUnregisterClass(CLSID_Tavrix);
    ComUnregisterClass(CLSID_MorlecInfo);
    m_viewer.SetRunning(false);
    PlatformSetProgramPathForTest("");
}

CMorlecStation& StationTest::Open(bool debug) {
    m_station = std::make_unique<CMorlecStation>(m_view, Context(), debug);
    m_station->SetProjectClaim(m_claim);
    m_station->SetStatusBoard(m_statusBoard);
    m_station->Open();
    return *m_station;
}

void StationTest::Destroy() {
    // A test may have destroyed the station itself; the call from TearDown then does nothing.
    if (!m_station) return;
    m_station->Close();
    // Callbacks already queued must not reach a station that is gone.
    WaitIdle();
    m_station.reset();
}

void StationTest::Tick() {
    const std::vector<uint32_t> timers = m_view.Timers();
    // Without a timer the clock stands still, but the station still gets its tick.
    if (!timers.empty()) m_now += timers.back();
    m_clock.Set(m_now);
    m_station->OnTimer();
    // A mirroring pass the tick started is over before the next tick, which swaps it in.
    m_station->WaitMirroringPass();
    WaitIdle();
}

void StationTest::TickFor(uint32_t ms) {
    // Needs a timer with a nonzero delay, since only that moves m_now. Ticks are whole: with a
    // delay of 1000, 1500 ms take two ticks and end at 2000. The signed difference stays right
    // when the count wraps: from 0xFFFFFF00, 0x200 more gives 0x100, still 512 ahead.
    const uint32_t until = m_now + ms;
    while (static_cast<int32_t>(until - m_now) > 0) Tick();
}

void StationTest::RunProject(const std::string& path, bool priorities) {
    Engine().Run(MakeStationProject(priorities), path);
}

std::string StationTest::ProgramFile(const std::string& name) const {
    return m_folder.Path() + "/" + name;
}

void StationTest::WriteConfig(const std::string& bytes) const {
    std::ofstream out(ConfigFile(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string StationTest::ReadFile(const std::string& path) const {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> StationTest::SettingsKeys() const {
    return ReadSettingsKeys(ConfigFile());
}

std::vector<std::string> StationTest::AlarmCommands() const {
    // Needs an open station. A failed drain is recorded, yet the commands taken so far are still
    // returned, in their order.
    EXPECT_TRUE(m_station->Outbox().WaitDrained(10000));
    std::vector<std::string> commands;
    for (const std::string& command : m_tavrix->Commands()) {
        if (command != "[GetValue(Setup.Targets)]") commands.push_back(command);
    }
    return commands;
}
