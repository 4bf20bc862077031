// Peers that stop answering or flood the program: wincc-sim stopped (SIGSTOP) while the
// program supervises it, and writers of the same user flooding the diagnostics window's
// endpoint. The window keeps answering, paging goes on, and the program ends within five
// seconds of SIGTERM. Every wait has a deadline, and a stopped simulator is always
// continued again, so a regression fails fast instead of holding the run.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/utils/tracelink.h"
#include "lib/utils/utils.h"
#include "platform/trace/viewerlink.h"
#include "platform/trace/viewersocket.h"
#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/support/pollutil.h"

namespace {

// The trace link over the runtime folder's endpoints, as the program makes it; this test's own.
CUtilsTraceLink& TraceLink() {
    static CViewerSocketLink viewers;
    static CUtilsTraceLink link(viewers);
    return link;
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stopped process, continued again when the object goes, on every path of a test.
class Stopped {
public:
    explicit Stopped(ChildProcess& process) : m_pid(process.Pid()) { ::kill(m_pid, SIGSTOP); }
    ~Stopped() { Continue(); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    void Continue() {
        if (m_pid > 0) ::kill(m_pid, SIGCONT);
        m_pid = -1;
    }

private:
    pid_t m_pid;
};

// A field of /proc/<pid>/status in KiB ("VmHWM", "VmRSS"); 0 when it cannot be read.
uint64_t StatusKiB(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return 0;
}

// SIGTERM and the time until the program ended; the exit code in *code.
Clock::duration TimeToEnd(ChildProcess& process, int* code) {
    const auto asked = Clock::now();
    *code = process.Stop(SIGTERM, 30s);
    return Clock::now() - asked;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(HardPeersDrill, HungWinCCHoldsNeitherTheWindowNorTheEnd) {
    Plant plant;
    ASSERT_TRUE(plant.Start()) << plant.Report();
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid() && morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                morlec.WriteCatalogue("Klaeranlage") && morlec.Start({"-DEBUG"}));
    ASSERT_TRUE(plant.WaitActive()) << plant.Report() << morlec.Errors();

    Stopped hung(plant.WinCCProcess());
    // The window answers second starts between its ticks, each of which meets the hung
    // runtime, for several ticks: each second start shows the first and ends.
    const auto hungSince = Clock::now();
    int starts = 0;
    while (Clock::now() - hungSince < 6s) {
        SCOPED_TRACE(starts);
        ASSERT_EQ(morlec.RunAnother({}, 15s), 0) << morlec.Errors();
        ++starts;
    }
    EXPECT_TRUE(StillRuns(morlec.Process()));
    // A hung runtime is no runtime that ended: the program did not disconnect.
    EXPECT_EQ(CountOf(plant.VeskOutput(), "CWinCCInterface::Disconnect"), 0u) << plant.Report();

    int code = -1;
    const Clock::duration end = TimeToEnd(morlec.Process(), &code);
    std::cout << "time to end after SIGTERM with a stopped wincc-sim: " << Seconds(end) << " s\n";
    EXPECT_EQ(code, 0) << morlec.Errors();
    EXPECT_LT(end, 5s);
    hung.Continue();
    // A signal is no logoff: the server, which no setting asked to end, still runs.
    EXPECT_EQ(CountOf(plant.TavrixJournal(), "ACCEPT [exit()]"), 0u) << plant.Report();
    EXPECT_TRUE(StillRuns(plant.TavrixProcess()));
}

// Four writers of long lines flood the diagnostics window's endpoint for a while; the
// program's memory stays bounded, alarms are still paged, and SIGTERM ends it in time.
TEST(HardPeersDrill, DiagnosticsFloodCostsBoundedMemoryAndPagingGoesOn) {
    Plant plant;
    // No vesk: the program's own diagnostics window serves the viewer's endpoint.
    ASSERT_TRUE(plant.Valid() && plant.StartWinCC() && plant.StartTavrix()) << plant.Report();
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid() && morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                morlec.WriteCatalogue("Klaeranlage") && morlec.Start({"-DEBUG"}));
    ASSERT_TRUE(plant.WaitActive()) << plant.Report() << morlec.Errors();
    ASSERT_TRUE(PollUntil([] { return UtilsTraceConnect(TraceLink()) != 0; }, 30s));

    constexpr auto kFlood = 8s;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&stop, w] {
            const std::string line =
                "Flut " + std::to_string(w) + " " + std::string(60000, 'f') + "\n";
            while (!stop.load()) {
                UtilsTraceConnect(TraceLink());
                UtilsTraceCommand(TraceLink(), 0x80000000u);
                UtilsTraceText(TraceLink(), line);
            }
        });
    }
    const auto began = Clock::now();
    ASSERT_TRUE(plant.WinCC({"raise", "1001"}));
    const bool paged = plant.WaitTavrix(CallEnd(":1001"), 30s);
    while (Clock::now() - began < kFlood) std::this_thread::sleep_for(100ms);
    const uint64_t peakKiB = StatusKiB(morlec.Process().Pid(), "VmHWM");
    stop = true;
    for (std::thread& writer : writers) writer.join();
    std::cout << "peak resident memory under the diagnostics flood: " << peakKiB / 1024 << " MiB\n";
    EXPECT_TRUE(paged) << plant.Report();
    // Generous for a sanitized program; the flood itself sends gigabytes.
    EXPECT_LT(peakKiB, 1024u * 1024u);

    int code = -1;
    EXPECT_LT(TimeToEnd(morlec.Process(), &code), 5s);
    EXPECT_EQ(code, 0) << morlec.Errors();
}

}  // namespace
