// What one diagnostics line costs the thread that writes it while a viewer runs: the
// station's diagnostics output over the socket link alone (a look-up of the viewer and three
// messages answered for each line) and over the sender in front of it (a queued copy). A
// viewer on the runtime folder's endpoint "Vesk" in this process takes the lines. Counters:
//   caller_us_per_line  the writing thread's time for one line
//   viewer_lines_per_s  the lines the viewer answered per second, until it answered the last
//   dropped_messages    messages the sender dropped because its queue was full

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/clock/systemclock.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/trace/devtrace.h"
#include "platform/trace/viewersender.h"
#include "platform/trace/viewerserver.h"
#include "platform/trace/viewersocket.h"
#include "station/diagnosticslines.h"
#include "tests/support/tempfolder.h"

namespace {

// The 20,000 lines of a backlog of 20,000 changes with diagnostics on.
constexpr int kLines = 20000;

// A viewer in this process at the runtime folder's "Vesk"; it answers every message after it
// handled it, as vesk does.
struct Viewer {
    RuntimeFolder folder{"morlec-bench-trace"};
    IpcListener listener;
    std::unique_ptr<CViewerServer> server;

    Viewer() {
        if (!listener.Listen(IpcEndpointPath("Vesk"))) return;
        server = std::make_unique<CViewerServer>(
            listener, [](const std::string&, bool) {}, true);
        server->Start();
    }
    ~Viewer() {
        if (server) server->Stop();
    }
};

const std::string kLine =
    "Morlec: CWinCCInterface::MsgNotification: MSGMODIFY 4711: Status 1:COME\n";

void RunLines(benchmark::State& state, IViewerBackend& link, CViewerSender* sender) {
    CDiagnosticsLines diagnostics(true, link);
    double callerSeconds = 0, viewerSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLines; ++i) diagnostics.WriteDiagnostics(kLine);
        const auto written = std::chrono::steady_clock::now();
        // Over the socket link alone every message was answered before its line returned.
        if (sender && !sender->WaitSent(120000)) {
            state.SkipWithError("lines not sent");
            return;
        }
        const auto answered = std::chrono::steady_clock::now();
        callerSeconds += std::chrono::duration<double>(written - start).count();
        viewerSeconds += std::chrono::duration<double>(answered - start).count();
        state.SetIterationTime(std::chrono::duration<double>(written - start).count());
    }
    const double lines = static_cast<double>(state.iterations()) * kLines;
    state.counters["caller_us_per_line"] = callerSeconds * 1e6 / lines;
    state.counters["viewer_lines_per_s"] = lines / viewerSeconds;
    state.counters["dropped_messages"] = sender ? static_cast<double>(sender->Dropped()) : 0;
}

// Before: every line looks the viewer up and waits for three answers.
void BM_DiagnosticsLineOverTheSocketLink(benchmark::State& state) {
    DevTraceSetSink([](const std::string&) {});
    Viewer viewer;
    if (!viewer.server) {
        state.SkipWithError("no viewer");
        return;
    }
    CViewerSocketLink link;
    RunLines(state, link, nullptr);
}
BENCHMARK(BM_DiagnosticsLineOverTheSocketLink)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// After: the sender in front of the socket link queues the line and returns.
void BM_DiagnosticsLineOverTheSender(benchmark::State& state) {
    DevTraceSetSink([](const std::string&) {});
    Viewer viewer;
    if (!viewer.server) {
        state.SkipWithError("no viewer");
        return;
    }
    CViewerSocketLink socketLink;
    CSystemClock clock;
    CViewerSender sender(socketLink, clock);
    RunLines(state, sender, &sender);
}
BENCHMARK(BM_DiagnosticsLineOverTheSender)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
