// wincc-sim under clients that do not read and under project files that are no project: the
// station's memory stays bounded, a client that reads is served all the same, and a file
// that is no regular file or too big is refused with its name.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odk.h"
#include "platform/odk/odkwire.h"
#include "platform/odk/socketclient.h"
#include "tests/support/childprocess.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"
#include "tests/support/winccsimprocess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORLEC_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORLEC_TEST_SANITIZED 1
#endif

#ifdef MORLEC_TEST_SANITIZED
// Sanitizers make the station several times slower and keep freed memory in quarantine.
constexpr int kMessages = 20000;
constexpr long kSanitizerSlackKiB = 768 * 1024;
#else
constexpr int kMessages = 50000;
constexpr long kSanitizerSlackKiB = 0;
#endif
constexpr int kHogs = 100;
constexpr int kEnumerationsPerHog = 4;

// The resident memory of a process in KiB (VmRSS of /proc/PID/status); 0 when unknown.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Samples a process's resident memory until stopped and keeps the peak.
class PeakMemory {
public:
    explicit PeakMemory(pid_t pid)
        : m_thread([this, pid] {
              while (!m_stop) {
                  const long now = ResidentKiB(pid);
                  long peak = m_peak;
                  while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
                  }
                  std::this_thread::sleep_for(20ms);
              }
          }) {}
    ~PeakMemory() { Stop(); }
    long Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        return m_peak;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_peak{0};
    std::thread m_thread;
};

// Sends one request on a raw connection and reads its reply; the reply's return value and
// first handle-sized datum (0 when it has none).
bool Call(IpcSocket& socket, OdkWireWriter request, uint32_t* datum = nullptr) {
    if (!socket.SendFrame(request.Take())) return false;
    std::string frame;
    if (!socket.RecvFrame(frame)) return false;
    OdkWireKind kind{};
    uint32_t seq = 0, ret = 0, error1 = 0, value = 0;
    std::string text;
    if (!OdkWireHead(frame, &kind, &seq) || kind != OdkWireKind::kReply) return false;
    OdkWireReader in(std::string_view(frame).substr(8));
    if (!in.U32(&ret) || !in.U32(&error1) || !in.Str(&text)) return false;
    if (datum) *datum = in.U32(&value) ? value : 0;
    return ret != 0 && error1 == 0;
}

// A client that opens the project, starts a message service, asks for several enumerations
// of the whole project and then never reads again.
IpcSocket StartHog(const std::string& project) {
    IpcSocket socket = IpcConnect(IpcEndpointPath("wincc-sim"));
    if (!socket.IsValid()) return socket;
    socket.SetReceiveTimeout(static_cast<unsigned>(kTestDeadline.count()));
    uint32_t handle = 0, service = 0;
    EXPECT_TRUE(Call(socket, OdkWireWriter(OdkWireKind::kOpenProject, 1).Str(project), &handle));
    EXPECT_TRUE(Call(socket, OdkWireWriter(OdkWireKind::kStartMsgService, 2).U32(0).Str("").U32(7),
                     &service));
    for (uint32_t i = 0; i < kEnumerationsPerHog; ++i)
        EXPECT_TRUE(
            socket.SendFrame(OdkWireWriter(OdkWireKind::kEnumMessage, 3 + i).U32(handle).Take()));
    return socket;
}

// What the well-behaved client's message service saw.
struct Seen {
    std::mutex m_mutex;
    std::condition_variable cv;
    std::vector<DWORD> numbers;

    static BOOL OnService(DWORD, const void* items, DWORD count, void* user) {
        auto* self = static_cast<Seen*>(user);
        std::lock_guard lock(self->m_mutex);
        for (DWORD i = 0; items && i < count; ++i) {
            DWORD number;
            std::memcpy(&number,
                        static_cast<const unsigned char*>(items) + i * kOdkNotifyItemSize +
                            kOdkItemOffNumber,
                        4);
            self->numbers.push_back(number);
        }
        self->cv.notify_all();
        return TRUE;
    }
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class WinccSimAbuse : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runtime.Valid()); }
    void TearDown() override {
        client.reset();
        sim.Kill();
    }

    RuntimeFolder runtime{"wincc-sim-abuse"};  // first: client and simulator end before it goes
    TempFolder logs{"wincc-sim-abuse-logs"};
    std::unique_ptr<OdkSocketClient> client;
    ChildProcess sim;
};

TEST_F(WinccSimAbuse, ClientsThatDoNotReadAreDroppedAndCostBoundedMemory) {
    const std::string project = runtime.File("big.sim");
    ASSERT_EQ(RunWinccSim({"generate", std::to_string(kMessages), project}), 0);
    const std::string errors = logs.File("stderr.txt");
    ASSERT_TRUE(
        sim.Start("wincc-sim", {"serve", "--project", project, "--run"}, {.stderrPath = errors}));
    ASSERT_TRUE(sim.WaitForReady(30s));
    const long idleKiB = ResidentKiB(sim.Pid());
    ASSERT_GT(idleKiB, 0);
    PeakMemory peak(sim.Pid());

    std::vector<IpcSocket> hogs;
    for (int i = 0; i < kHogs; ++i) {
        hogs.push_back(StartHog(project));
        ASSERT_TRUE(hogs.back().IsValid()) << "hog " << i;
    }

    // A client that reads enumerates the whole project and gets its notifications while
    // every hog's answers are still waiting.
    client = std::make_unique<OdkSocketClient>();
    Seen seen;
    CMN_ERROR error{};
    ASSERT_EQ(DMConnect(*client, "Morlec", nullptr, nullptr, &error), 1) << error.szErrorText;
    DWORD service = 0;
    ASSERT_EQ(
        MSRTStartMsgService(*client, &service, &Seen::OnService, 0, 0xFFFF0000, &seen, &error),
        TRUE)
        << error.szErrorText;
    DWORD handle = 0;
    ASSERT_EQ(MSCSOpenProject(*client, &handle, project.c_str(), &error), TRUE)
        << error.szErrorText;
    size_t records = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(MSCSEnumMessage(
                  *client, handle,
                  [](const void*, DWORD n, void* user) -> BOOL {
                      *static_cast<size_t*>(user) += n;
                      return TRUE;
                  },
                  &records, &error),
              TRUE)
        << error.szErrorText;
    const auto enumeration = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(records, static_cast<size_t>(kMessages));
    // Far below the hogs' wait: nobody's stalled answers held this one up.
    EXPECT_LT(enumeration, 8s);
    ASSERT_EQ(RunWinccSim({"raise", "17"}), 0);
    {
        std::unique_lock lock(seen.m_mutex);
        EXPECT_TRUE(seen.cv.wait_for(lock, kTestDeadline, [&] { return !seen.numbers.empty(); }));
    }

    // Every hog is dropped once it made no room for its answers for a while, each with a line.
    EXPECT_TRUE(PollUntil(
        [&] { return Count(ReadWholeFile(errors), "does not read its answers") == kHogs; }, 30s))
        << ReadWholeFile(errors);
    const long peakKiB = peak.Stop();
    // Each hog may hold a little over 256 KiB of answers; the rest is the station's own.
    EXPECT_LT(peakKiB - idleKiB, kHogs * 1024 + 64 * 1024 + kSanitizerSlackKiB)
        << "idle " << idleKiB << " KiB, peak " << peakKiB << " KiB";
    std::printf(
        "wincc-sim resident: idle %ld KiB, peak with %d hogs %ld KiB, enumeration %lld ms\n",
        idleKiB, kHogs, peakKiB,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(enumeration).count()));

    // The hogs see the end of their connections, and the station serves on.
    for (IpcSocket& hog : hogs) {
        std::string frame;
        while (hog.RecvFrame(frame)) {
        }
    }
    EXPECT_EQ(MSCSCloseProject(*client, &handle, &error), TRUE) << error.szErrorText;
    ASSERT_EQ(RunWinccSim({"raise", "18"}), 0);
    std::unique_lock lock(seen.m_mutex);
    EXPECT_TRUE(seen.cv.wait_for(lock, kTestDeadline, [&] { return seen.numbers.size() >= 2; }));
}

}  // namespace

// The station refuses a project that is no regular file at once, whether it is to start with
// it or to run it instead of the project it runs, which then runs on.
TEST_F(WinccSimAbuse, AProjectThatIsNoRegularFileIsRefusedWithItsName) {
    const std::string fifo = runtime.File("pipe.sim");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {std::string("/dev/zero"), fifo}) {
        std::string output;
        EXPECT_EQ(
            RunProgram("wincc-sim", {"serve", "--project", file}, &output, {.mergeStderr = true}),
            1);
        EXPECT_EQ(output, "wincc-sim: " + file +
                              ": is not a regular file (a device, pipe or socket), not a project "
                              "file\n");
    }

    const std::string project =
        std::string(std::getenv("MORLEC_SOURCE_DIR")) + "/examples/wincc/klaeranlage.sim";
    ASSERT_TRUE(
        sim.Start("wincc-sim", {"serve", "--project", project, "--as", "C:\\Alt.MCP", "--run"}));
    ASSERT_TRUE(sim.WaitForReady());
    for (const std::string& file : {std::string("/dev/zero"), fifo, runtime.Path()}) {
        std::string output;
        EXPECT_EQ(RunProgram("wincc-sim", {"run", file}, &output, {.mergeStderr = true}), 1);
        EXPECT_NE(output.find(file + ": is "), std::string::npos) << output;
    }
    std::string status;
    EXPECT_EQ(RunWinccSim({"status"}, &status), 0);
    EXPECT_EQ(status, "running C:\\Alt.MCP\n");
}
