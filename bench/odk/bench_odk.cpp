// Throughput of the client layer against a wincc-sim process: notification storms over the
// socket to a callback, and the enumeration of a project of 100,000 messages.

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <benchmark/benchmark.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odk.h"
#include "platform/odk/odkwire.h"
#include "platform/odk/socketclient.h"
#include "tests/support/tempfolder.h"
#include "tests/support/winccsimprocess.h"

namespace {

namespace fs = std::filesystem;

// A wincc-sim in a runtime folder of its own for the whole benchmark run.
struct Station {
    RuntimeFolder runtime{"odk-bench"};  // first: client and simulator end before it goes
    std::string project;
    WinccSimProcess sim;
    OdkSocketClient client;

    // The function-local static is built on the first call, so whichever benchmark runs first pays
    // for generating the project and starting the simulator, outside its timed loop; later calls
    // share the same process and client.
    static Station& Get() {
        static Station station;
        return station;
    }

    Station() {
        if (!std::getenv("MORLEC_BIN_DIR")) {
            // Two levels up from the executable, then bin: /b/bench/x yields /b/bin. A value
            // already in the environment wins.
            const fs::path exe = fs::read_symlink("/proc/self/exe");
            setenv("MORLEC_BIN_DIR", (exe.parent_path().parent_path() / "bin").c_str(), 1);
        }
        project = runtime.Path() + "/big.sim";
        // The project file has to exist before the simulator is started on it.
        RunWinccSim({"generate", "100000", project});
        sim.Start({"--project", project, "--run"}, 60000);
    }
    // The destructor's body runs before any member is destroyed, so the simulator is killed while
    // the client and the runtime folder still exist.
    ~Station() { sim.Kill(); }

    // Sends one control command over a connection of its own.
    bool Control(const std::vector<std::string>& args) {
        IpcSocket socket = IpcConnect(IpcEndpointPath("wincc-sim"));
        OdkWireWriter request(OdkWireKind::kControl, 1);
        // The argument count goes ahead of the strings: a storm of 10000 is sent as 2, "storm",
        // "10000". The result is true once a reply frame has arrived; what it says is not
        // examined.
        request.U32(static_cast<uint32_t>(args.size()));
        for (const std::string& arg : args) request.Str(arg);
        std::string reply;
        return socket.SendFrame(request.Payload()) && socket.RecvFrame(reply);
    }
};

struct Counter {
    std::mutex m_mutex;
    std::condition_variable cv;
    uint64_t items = 0;

    // One call can carry several notifications, so the total grows by count, not by one. The lock
    // pairs with the waiting loop's predicate.
    static BOOL OnNotify(DWORD, const void*, DWORD count, void* user) {
        auto* self = static_cast<Counter*>(user);
        std::lock_guard lock(self->m_mutex);
        self->items += count;
        self->cv.notify_all();
        return TRUE;
    }
};

void BM_NotificationStorm(benchmark::State& state) {
    Station& station = Station::Get();
    Counter counter;
    CMN_ERROR error{};
    DWORD id = 0;
    MSRTStartMsgService(station.client, &id, &Counter::OnNotify, 0, 0xFFFF0000, &counter, &error);
    if (error.dwError1 != 0) {
        state.SkipWithError(error.szErrorText);
        return;
    }
    const auto n = static_cast<uint64_t>(state.range(0));
    // The counter is never reset between iterations, so the target is cumulative: with n = 10000
    // the second round waits for 20000.
    uint64_t expected = 0;
    for (auto _ : state) {
        expected += n;
        station.Control({"storm", std::to_string(n)});
        std::unique_lock lock(counter.m_mutex);
        // The predicate is tested before sleeping, so notifications that came in before this line
        // still count.
        counter.cv.wait(lock, [&] { return counter.items >= expected; });
    }
    // The service holds a pointer to the local counter and is therefore stopped before that goes
    // out of scope.
    MSRTStopMsgService(station.client, id, &error);
    state.SetItemsProcessed(static_cast<int64_t>(expected));
}
// Wall time is used because this thread mostly sleeps while the storm arrives.
BENCHMARK(BM_NotificationStorm)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Enumerate100k(benchmark::State& state) {
    Station& station = Station::Get();
    CMN_ERROR error{};
    DWORD project = 0;
    if (!MSCSOpenProject(station.client, &project, fs::absolute(station.project).c_str(), &error)) {
        state.SkipWithError(error.szErrorText);
        return;
    }
    size_t records = 0;
    for (auto _ : state) {
        // Starting from zero keeps this the size of one pass; the items processed multiply it by
        // the iterations.
        records = 0;
        MSCSEnumMessage(
            station.client, project,
            [](const void* data, DWORD count, void* user) -> BOOL {
                benchmark::DoNotOptimize(data);
                *static_cast<size_t*>(user) += count;
                return TRUE;
            },
            &records, &error);
    }
    MSCSCloseProject(station.client, &project, &error);
    state.counters["messages"] = static_cast<double>(records);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
}
BENCHMARK(BM_Enumerate100k)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
