#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/wire.h"
#include "tests/e2e/tavrix-sim/simprocess.h"

// Alarm commands per second to tavrix-sim: through the Tavrix class with one object per
// command, as the alarm handlers send them, against a bare client on the same socket.

namespace {

const std::string kAlarm =
    "[send2(\"Meier\",\"Kommt: Pumpe 3 Stoerung\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]";

// One simulator for the whole run, in a runtime folder of its own.
class Simulator {
public:
    Simulator() {
        char folder[] = "/tmp/morlec-tavrix-bench-XXXXXX";
        m_dir = mkdtemp(folder);
        setenv("MORLEC_RUNTIME_DIR", m_dir.c_str(), 1);
        if (!getenv("MORLEC_BIN_DIR")) {
            const auto self = std::filesystem::read_symlink("/proc/self/exe");
            setenv("MORLEC_BIN_DIR", (self.parent_path().parent_path() / "bin").c_str(), 1);
        }
        m_ready = m_process.Start({});
        TavrixRegisterClass();
    }
    ~Simulator() {
        m_process.Terminate();
        std::filesystem::remove_all(m_dir);
    }
    bool Ready() const { return m_ready; }

private:
    std::string m_dir;
    SimProcess m_process;
    bool m_ready = false;
};

Simulator& TheSimulator() {
    static Simulator simulator;
    return simulator;
}

void BM_BareClient(benchmark::State& state) {
    if (!TheSimulator().Ready()) return state.SkipWithError("tavrix-sim did not start");
    const std::string path = IpcEndpointPath(kTavrixEndpointName);
    const std::string frame = std::string(kTavrixCommand) + kAlarm;
    std::string greeting;
    std::string answer;
    for (auto _ : state) {
        IpcSocket socket = IpcConnect(path);
        if (!socket.SendFrame(frame) || !socket.RecvFrame(greeting) || !socket.RecvFrame(answer)) {
            return state.SkipWithError("bare client failed");
        }
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TavrixClass(benchmark::State& state) {
    if (!TheSimulator().Ready()) return state.SkipWithError("tavrix-sim did not start");
    std::string result;
    for (auto _ : state) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ITavrixCommand* tavrix = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_ITavrixCommand,
                                      reinterpret_cast<void**>(&tavrix));
        if (SUCCEEDED(hr)) {
            hr = tavrix->Command(kAlarm, &result);
            tavrix->Release();
        }
        if (FAILED(hr)) return state.SkipWithError("Tavrix class failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_BareClient)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TavrixClass)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BareClient)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TavrixClass)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
