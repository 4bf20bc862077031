// wincc-sim's resident memory while clients ask for enumerations of a project of 100,000
// messages and never read the answers, and how long a client that reads then takes for the
// same enumeration. One pass per run; the figures are counters:
//   idle_MiB    resident memory with the project loaded, before any client
//   peak_MiB    the peak while the clients that do not read are connected
//   enum_ms     the enumeration of the client that reads, meanwhile
// Another build of wincc-sim is measured by pointing MORLEC_BIN_DIR at its folder.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"
#include "tests/support/childprocess.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"
#include "tests/support/winccsimprocess.h"

namespace {

using namespace std::chrono_literals;

constexpr int kMessages = 100000;

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Sends a request and reads its reply; the first datum after the reply's text.
uint32_t Call(IpcSocket& socket, OdkWireWriter request) {
    std::string frame;
    if (!socket.SendFrame(request.Take()) || !socket.RecvFrame(frame)) return 0;
    OdkWireReader in(std::string_view(frame).substr(8));
    uint32_t ret = 0, error1 = 0, datum = 0;
    std::string text;
    in.U32(&ret);
    in.U32(&error1);
    in.Str(&text);
    in.U32(&datum);
    return datum;
}

// Reads frames until the reply of seq has come; the number of message records before it.
size_t ReadEnumeration(IpcSocket& socket, uint32_t seq) {
    size_t records = 0;
    std::string frame;
    while (socket.RecvFrame(frame)) {
        OdkWireKind kind{};
        uint32_t frameSeq = 0, count = 0;
        OdkWireHead(frame, &kind, &frameSeq);
        if (frameSeq != seq) continue;
        if (kind == OdkWireKind::kReply) break;
        OdkWireReader in(std::string_view(frame).substr(8));
        if (kind == OdkWireKind::kMessageChunk && in.U32(&count)) records += count;
    }
    return records;
}

void BM_NonReadingClients(benchmark::State& state) {
    if (!std::getenv("MORLEC_BIN_DIR")) {
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        setenv("MORLEC_BIN_DIR", (exe.parent_path().parent_path() / "bin").c_str(), 1);
    }
    const int clients = static_cast<int>(state.range(0));
    const int enumerations = static_cast<int>(state.range(1));
    RuntimeFolder runtime("bench-wincc-nonreaders");
    const std::string project = runtime.File("big.sim");
    if (RunWinccSim({"generate", std::to_string(kMessages), project}) != 0) {
        state.SkipWithError("generate failed");
        return;
    }
    for (auto _ : state) {
        WinccSimProcess sim;
        ChildProcess& child = sim;
        if (!child.Start("wincc-sim", {"serve", "--project", project, "--run"},
                         {.stderrPath = runtime.File("stderr.txt")}) ||
            !sim.WaitForReady(120s)) {
            state.SkipWithError("wincc-sim did not start");
            return;
        }
        const long idle = ResidentKiB(sim.Pid());
        std::atomic<long> peak{idle};
        std::atomic<bool> done{false};
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak.load(), ResidentKiB(sim.Pid()));
                std::this_thread::sleep_for(20ms);
            }
        });
        std::vector<IpcSocket> hogs;
        for (int i = 0; i < clients; ++i) {
            IpcSocket socket = IpcConnect(IpcEndpointPath("wincc-sim"));
            const uint32_t handle =
                Call(socket, OdkWireWriter(OdkWireKind::kOpenProject, 1).Str(project));
            for (int e = 0; e < enumerations; ++e)
                socket.SendFrame(
                    OdkWireWriter(OdkWireKind::kEnumMessage, 2 + e).U32(handle).Take());
            hogs.push_back(std::move(socket));
        }
        IpcSocket reader = IpcConnect(IpcEndpointPath("wincc-sim"));
        const uint32_t handle =
            Call(reader, OdkWireWriter(OdkWireKind::kOpenProject, 1).Str(project));
        const auto start = std::chrono::steady_clock::now();
        reader.SendFrame(OdkWireWriter(OdkWireKind::kEnumMessage, 2).U32(handle).Take());
        const size_t records = ReadEnumeration(reader, 2);
        const auto took = std::chrono::steady_clock::now() - start;
        // The station queues for the clients that do not read until its memory stops growing
        // (for two seconds; a minute at most).
        long seen = peak;
        auto still = std::chrono::steady_clock::now();
        (void)PollUntil(
            [&] {
                if (peak != seen) {
                    seen = peak;
                    still = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - still >= 2s;
            },
            60s, 500ms);
        done = true;
        sampler.join();
        if (records != static_cast<size_t>(kMessages))
            state.SkipWithError("enumeration incomplete");
        state.counters["idle_MiB"] = static_cast<double>(idle) / 1024;
        state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
        state.counters["enum_ms"] = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        sim.Kill();
    }
}
BENCHMARK(BM_NonReadingClients)
    ->Args({100, 1})
    ->Args({100, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
