#include "tests/unit/station/stationfixture.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/clock/tickcount.h"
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

HeldBackFile::HeldBackFile(const std::string& path, std::time_t time) {
    m_path = path;
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    struct utimbuf times {
        time, time
    };
    if (::utime(path.c_str(), &times) != 0) return;
    // Open for reading and writing, a pipe opens at once; it keeps a writer, so a reader
    // waits for bytes or the end.
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

void HeldBackFile::Release(const std::string& bytes) {
    if (m_fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Once the reader has taken the bytes it holds the pipe open, so closing the last writer
    // ends its file; closed earlier, a reader that opens later would wait for a writer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int waiting = done > 0 ? 1 : 0;
    while (waiting > 0 && std::chrono::steady_clock::now() < deadline) {
        if (::ioctl(m_fd, FIONREAD, &waiting) != 0) break;
        if (waiting > 0) std::this_thread::yield();
    }
    ::close(m_fd);
    m_fd = -1;
    // Gone, so no later reader waits for a writer that never comes.
    ::unlink(m_path.c_str());
}

void StationTest::SetUp() {
    ASSERT_TRUE(m_folder.Valid());
    PlatformSetProgramPathForTest(ProgramFile("morlec"));
    m_now = kOpenedAt;
    PlatformSetTickCountForTest(m_now);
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
    Destroy();
    ComUnregisterClass(CLSID_Tavrix);
    ComUnregisterClass(CLSID_MorlecInfo);
    m_viewer.SetRunning(false);
    PlatformClearTickCountForTest();
    PlatformSetProgramPathForTest("");
}

CMorlecStation& StationTest::Open(bool debug) {
    m_station = std::make_unique<CMorlecStation>(m_view, debug);
    m_station->SetProjectClaim(m_claim);
    m_station->Open();
    return *m_station;
}

void StationTest::Destroy() {
    if (!m_station) return;
    m_station->Close();
    // Callbacks already queued must not reach a station that is gone.
    WaitIdle();
    m_station.reset();
}

void StationTest::Tick() {
    const std::vector<uint32_t> timers = m_view.Timers();
    if (!timers.empty()) m_now += timers.back();
    PlatformSetTickCountForTest(m_now);
    m_station->OnTimer();
    // A mirroring pass the tick started is over before the next tick, which swaps it in.
    m_station->WaitMirroringPass();
    WaitIdle();
}

void StationTest::TickFor(uint32_t ms) {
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
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> StationTest::SettingsKeys() const {
    return ReadSettingsKeys(ConfigFile());
}
