#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "tests/support/childprocess.h"
#include "tests/support/serverabuse.h"
#include "tests/support/tempfolder.h"

// Resident memory of each server under 100 stalled clients: every client sends the head of
// a big frame and a little of its payload, then nothing. The counters are the server's
// VmRSS and VmHWM in KiB before the clients come and while they stall (read before the
// frame deadline drops them). MORLEC_BIN_DIR chooses the build whose programs are measured,
// so another build's figures can be taken with the same scenario.

namespace {

constexpr int kStalledClients = 100;
constexpr size_t kSentBytes = 1024;

struct Server {
    const char* program;
    std::vector<std::string> args;
    const char* endpoint;
    uint32_t announced;  // the largest frame the server took before it was capped
};

void UseThisBuild() {
    if (!getenv("MORLEC_BIN_DIR")) {
        const auto self = std::filesystem::read_symlink("/proc/self/exe");
        setenv("MORLEC_BIN_DIR", (self.parent_path().parent_path() / "bin").c_str(), 1);
    }
}

void StalledClients(benchmark::State& state, const Server& server) {
    UseThisBuild();
    RuntimeFolder runtime("morlec-bench-servers");
    TempFolder files("morlec-bench-servers-files");
    for (auto _ : state) {
        ChildProcess child;
        if (!child.Start(server.program, server.args, {.stderrPath = files.File("err")}) ||
            !child.WaitForReady()) {
            state.SkipWithError("the server did not start");
            return;
        }
        const ProcessMemory idle = ReadProcessMemory(child.Pid());
        std::vector<IpcSocket> clients;
        for (int i = 0; i < kStalledClients; ++i) {
            clients.push_back(IpcConnect(IpcEndpointPath(server.endpoint)));
            SendPartialFrame(clients.back(), server.announced, kSentBytes);
        }
        // Time for the server to read what came; the frame deadline is far longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const ProcessMemory stalled = ReadProcessMemory(child.Pid());
        state.counters["idle_rss_kb"] = static_cast<double>(idle.residentKb);
        state.counters["stalled_rss_kb"] = static_cast<double>(stalled.residentKb);
        state.counters["stalled_hwm_kb"] = static_cast<double>(stalled.peakKb);
        clients.clear();
        child.Stop(SIGTERM);
    }
}

const Server kVesk{"vesk", {}, "Vesk", 16u << 20};
// An announcement within the cap vesk takes now, so it is not refused at once.
const Server kVeskWithinCap{"vesk", {}, "Vesk", 64u << 10};
const Server kWincc{"wincc-sim", {"serve"}, "wincc-sim", 1u << 20};
const Server kTavrix{"tavrix-sim", {"serve"}, "tavrix-sim", 1u << 20};

BENCHMARK_CAPTURE(StalledClients, vesk, kVesk)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StalledClients, vesk_within_cap, kVeskWithinCap)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StalledClients, wincc_sim, kWincc)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StalledClients, tavrix_sim, kTavrix)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
