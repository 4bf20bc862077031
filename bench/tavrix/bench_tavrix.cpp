#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/tavrix/wire.h"
#include "tests/support/tavrixsimprocess.h"
#include "tests/support/tempfolder.h"

// Alarm commands per second to tavrix-sim: through the Tavrix class with one object per
// command, as the alarm handlers send them, against a bare client on the same socket.

namespace {

const std::string kAlarm =
    "[send2(\"Meier\",\"Kommt: Pumpe 3 Stoerung\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]";

// One simulator for the whole run, in a runtime folder of its own.
class Simulator {
public:
    Simulator() {
        if (!getenv("MORLEC_BIN_DIR")) {
            const auto self = std::filesystem::read_symlink("/proc/self/exe");
            setenv("MORLEC_BIN_DIR", (self.parent_path().parent_path() / "bin").c_str(), 1);
        }
        m_ready = m_process.Start({});
        TavrixRegisterClass();
    }
    ~Simulator() { m_process.Terminate(); }
    bool Ready() const { return m_ready; }

private:
    RuntimeFolder m_runtime{"morlec-tavrix-bench"};  // first: the simulator ends before it goes
    TavrixSimProcess m_process;
    bool m_ready = false;
};

Simulator& TheSimulator() {
    static Simulator simulator;
    return simulator;
}

// Connect, send the command, read the greeting and the result, close.
bool BareCommand(const std::string& path, const std::string& frame, std::string* answer) {
    IpcSocket socket = IpcConnect(path);
    std::string greeting;
    return socket.SendFrame(frame) && socket.RecvFrame(greeting) && socket.RecvFrame(*answer);
}

// One alarm command as the alarm handlers send it: own object, command, release.
bool ClassCommand(std::string* result) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ITavrixCommand* tavrix = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_ITavrixCommand,
                                  reinterpret_cast<void**>(&tavrix));
    if (SUCCEEDED(hr)) {
        hr = tavrix->Command(kAlarm, result);
        tavrix->Release();
    }
    return SUCCEEDED(hr);
}

void BM_BareClient(benchmark::State& state) {
    if (!TheSimulator().Ready()) return state.SkipWithError("tavrix-sim did not start");
    const std::string path = IpcEndpointPath(kTavrixEndpointName);
    const std::string frame = std::string(kTavrixCommand) + kAlarm;
    std::string answer;
    for (auto _ : state) {
        if (!BareCommand(path, frame, &answer)) return state.SkipWithError("bare client failed");
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TavrixClass(benchmark::State& state) {
    if (!TheSimulator().Ready()) return state.SkipWithError("tavrix-sim did not start");
    std::string result;
    for (auto _ : state) {
        if (!ClassCommand(&result)) return state.SkipWithError("Tavrix class failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

// Both kinds in turn, each timed on its own: a shared machine's load changes within
// seconds, so only pairs measured side by side give a fair ratio.
void BM_Paired(benchmark::State& state) {
    if (!TheSimulator().Ready()) return state.SkipWithError("tavrix-sim did not start");
    using Clock = std::chrono::steady_clock;
    const std::string path = IpcEndpointPath(kTavrixEndpointName);
    const std::string frame = std::string(kTavrixCommand) + kAlarm;
    std::string text;
    Clock::duration bare{};
    Clock::duration viaClass{};
    bool bareFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool doBare = (turn == 0) == bareFirst;
            const auto start = Clock::now();
            const bool ok = doBare ? BareCommand(path, frame, &text) : ClassCommand(&text);
            (doBare ? bare : viaClass) += Clock::now() - start;
            if (!ok) return state.SkipWithError("command failed");
        }
        bareFirst = !bareFirst;
    }
    const double n = static_cast<double>(state.iterations());
    const double bareSeconds = std::chrono::duration<double>(bare).count();
    const double classSeconds = std::chrono::duration<double>(viaClass).count();
    state.counters["bare_per_s"] = n / bareSeconds;
    state.counters["class_per_s"] = n / classSeconds;
    state.counters["class_to_bare"] = bareSeconds / classSeconds;
}

}  // namespace

BENCHMARK(BM_BareClient)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TavrixClass)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Paired)->UseRealTime()->MinTime(6.0);

BENCHMARK_MAIN();
