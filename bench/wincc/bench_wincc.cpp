// The alarm link on a catalogue of 100,000 messages: notification handling in the process,
// notifications from a wincc-sim process over the socket, and the import of every message
// from that process. Then a storm of a million changes over 10,000 messages: how fast the
// client reads them from the runtime and delivers them to the handlers, and the memory it
// takes meanwhile.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/odk/odknoruntime.h"
#include "platform/odk/socketclient.h"
#include "platform/trace/devtrace.h"
#include "tests/support/winccstation.h"
#include "wincc/winccif.h"

namespace {

constexpr int32_t kMessages = 100000;
const char* const kProjectPath = "C:\\Projekte\\Gross\\Gross.MCP";

// Empty handlers; counts the events so the socket benchmark can wait for them.
// A handler that is its own link, as the station wires one to the other.
class CountingLink : public IWinCCAlarmHandler, public IDiagnostics, public CWinCCInterface {
public:
    explicit CountingLink(IOdkBackend& scada)
        : CWinCCInterface(static_cast<IWinCCAlarmHandler&>(*this),
                          static_cast<IDiagnostics&>(*this), scada) {}
    void OnShutdown() override {}
    bool IsDiagnosticsOn() override { return false; }
    void WriteDiagnostics(const std::string&) override {}
    void OnAlarmNew(CWinCCAlarm) override { Count(); }
    void OnAlarmGone(CWinCCAlarm) override { Count(); }
    void OnAlarmSigned(CWinCCAlarm) override { Count(); }
    void OnAlarmNotConfigured(int32_t, uint32_t) override {}

    bool WaitForEvents(long target) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_reached.wait_for(lock, std::chrono::seconds(120),
                                  [&] { return m_events >= target; });
    }
    long Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    void Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_events;
        m_reached.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_reached;
    long m_events = 0;
};

void QuietTrace() {
    static const bool quiet = [] {
        DevTraceSetSink([](const std::string&) {});
        if (!std::getenv("MORLEC_BIN_DIR")) {
            const auto exe = std::filesystem::read_symlink("/proc/self/exe");
            setenv("MORLEC_BIN_DIR", (exe.parent_path().parent_path() / "bin").c_str(), 1);
        }
        return true;
    }();
    (void)quiet;
}

class EmptyLink : public IWinCCAlarmHandler, public IDiagnostics, public CWinCCInterface {
public:
    explicit EmptyLink(IOdkBackend& scada)
        : CWinCCInterface(static_cast<IWinCCAlarmHandler&>(*this),
                          static_cast<IDiagnostics&>(*this), scada) {}
    void OnShutdown() override {}
    void OnAlarmNew(CWinCCAlarm) override {}
    void OnAlarmSigned(CWinCCAlarm) override {}
    void OnAlarmGone(CWinCCAlarm) override {}
    void OnAlarmNotConfigured(int32_t, uint32_t) override {}
    bool IsDiagnosticsOn() override { return false; }
    void WriteDiagnostics(const std::string&) override {}
};

// MsgNotification called directly with batches of 500 items that alternate come and go
// over the whole catalogue, so every item is a state change that reaches a handler.
void BM_NotifyInProcess(benchmark::State& state) {
    QuietTrace();
    OdkNoRuntime scada;
    EmptyLink link(scada);
    {
        CWinCCAlarmArray alarms;
        CWinCCAlarm alarm;
        for (int32_t n = 1; n <= kMessages; ++n) {
            alarm.SetNumber(n);
            alarm.m_strText = "Meldung " + std::to_string(n) + " Kessel Druck {Wert} bar";
            alarm.m_strTarget = "Meier;Huber";
            alarms.Add(alarm);
        }
        link.Catalogue().SetAlarms(alarms);
    }
    constexpr DWORD kBatch = 500;
    std::vector<unsigned char> items(kBatch * kOdkNotifyItemSize, 0);
    int32_t next = 1;
    DWORD round = 0;
    for (auto _ : state) {
        const DWORD itemState = (round++ / (kMessages / kBatch)) % 2 ? 2 : 1;
        for (DWORD i = 0; i < kBatch; ++i) {
            unsigned char* item = items.data() + size_t{i} * kOdkNotifyItemSize;
            std::memcpy(item + kOdkItemOffState, &itemState, sizeof(itemState));
            std::memcpy(item + kOdkItemOffNumber, &next, sizeof(next));
            next = next % kMessages + 1;
        }
        CWinCCInterface::MsgNotification(kOdkNotifyMsgAdd, items.data(), kBatch,
                                         static_cast<CWinCCInterface*>(&link));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_NotifyInProcess);

// One station process with the big project for the socket benchmarks.
struct BigStation {
    WinccStation station{static_cast<unsigned>(kMessages)};
    // The link reaches the station through the program's client of wincc-sim.
    OdkSocketClient client;
    bool ready = station.Start(kProjectPath);

    static BigStation& Get() {
        QuietTrace();
        static BigStation big;
        return big;
    }
};

// A storm of come and go notifications from wincc-sim, timed until the last one reached
// a handler.
void BM_NotifyFromSimulator(benchmark::State& state) {
    BigStation& big = BigStation::Get();
    CountingLink link(big.client);
    if (!big.ready || !link.Connection().OpenProject(kProjectPath) || !link.GetClassList() ||
        !link.GetAlarmList(0, 0) || !link.Connection().Connect("")) {
        state.SkipWithError("no station");
        return;
    }
    const long storm = state.range(0);
    for (auto _ : state) {
        const long target = link.Events() + storm;
        const auto start = std::chrono::steady_clock::now();
        if (!big.station.Control({"storm", std::to_string(storm)}) || !link.WaitForEvents(target)) {
            state.SkipWithError("storm not delivered");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    link.Connection().Disconnect();
    link.Connection().CloseProject();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * storm);
}
BENCHMARK(BM_NotifyFromSimulator)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The import of every message of the station (classes and messages, value replacement).
void BM_ImportFromSimulator(benchmark::State& state) {
    BigStation& big = BigStation::Get();
    CountingLink link(big.client);
    link.Catalogue().SetValueField("{Wert}");
    if (!big.ready || !link.Connection().OpenProject(kProjectPath)) {
        state.SkipWithError("no station");
        return;
    }
    for (auto _ : state) {
        if (!link.GetClassList() || !link.GetAlarmList(0, 3)) {
            state.SkipWithError("import failed");
            break;
        }
    }
    if (link.Catalogue().GetAlarmsCopy().GetSize() != kMessages)
        state.SkipWithError("import incomplete");
    link.Connection().Disconnect();
    link.Connection().CloseProject();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}
BENCHMARK(BM_ImportFromSimulator)->Unit(benchmark::kMillisecond)->Iterations(3);

// The process's resident memory at its peak since the last ResetPeakMemory, in bytes.
double PeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    return 0;
}

// Starts the peak of resident memory anew at what the process holds now.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A storm of come and go changes over 10,000 messages, round robin: the rate at which the
// client read them from the runtime (each notification taken into the callback queue or
// dropped), the rate at which they reached the handlers, the rate at which the runtime
// produced them, and the memory the storm cost: the peak of the callback queue and the peak of
// the process's resident memory above what it held before the storm. A storm that lost a
// change (dropped by the client or by the runtime) fails.
void BM_StormFromSimulator(benchmark::State& state) {
    QuietTrace();
    constexpr unsigned kStormMessages = 10000;
    WinccStation station(kStormMessages);
    if (!station.Start(kProjectPath)) {
        state.SkipWithError("no station");
        return;
    }
    OdkSocketClient client(station.Folder() + "/wincc-sim");
    CountingLink link(client);
    if (!link.Connection().OpenProject(kProjectPath) || !link.GetClassList() ||
        !link.GetAlarmList(0, 0) || !link.Connection().Connect("")) {
        state.SkipWithError("no station");
        return;
    }
    const long storm = state.range(0);
    double readSeconds = 0, deliveredSeconds = 0, producedSeconds = 0, peakQueue = 0,
           peakMemory = 0;
    for (auto _ : state) {
        OdkCallbackBacklog before;
        client.GetCallbackBacklog(&before);
        const uint64_t readTarget = before.received + before.dropped + storm;
        const long target = link.Events() + storm;
        const double memoryBefore = (ResetPeakMemory(), PeakMemory());
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> read{false};
        std::chrono::steady_clock::time_point readAt;
        std::thread watch([&] {
            // Polls the client's count of notifications read; the storm lasts seconds, a
            // millisecond step costs little of its rate.
            const auto deadline = start + std::chrono::seconds(120);
            OdkCallbackBacklog backlog;
            while (std::chrono::steady_clock::now() < deadline) {
                client.GetCallbackBacklog(&backlog);
                if (backlog.received + backlog.dropped >= readTarget) {
                    readAt = std::chrono::steady_clock::now();
                    read = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const bool produced = station.Control({"storm", std::to_string(storm)});
        const auto producedAt = std::chrono::steady_clock::now();
        const bool delivered = produced && link.WaitForEvents(target);
        const auto deliveredAt = std::chrono::steady_clock::now();
        watch.join();
        OdkCallbackBacklog after;
        client.GetCallbackBacklog(&after);
        if (!delivered || !read || after.dropped != before.dropped ||
            after.overflows != before.overflows) {
            const std::string why =
                "storm not delivered: " + std::to_string(link.Events() - (target - storm)) +
                " of " + std::to_string(storm) + " changes reached the handlers, " +
                std::to_string(after.dropped - before.dropped) + " dropped by the client, " +
                std::to_string(after.overflows - before.overflows) +
                " drops of the client by the runtime, produced in " +
                std::to_string(std::chrono::duration<double>(producedAt - start).count()) + " s";
            state.SkipWithError(why.c_str());
            break;
        }
        const auto seconds = [&](std::chrono::steady_clock::time_point end) {
            return std::chrono::duration<double>(end - start).count();
        };
        readSeconds += seconds(readAt);
        deliveredSeconds += seconds(deliveredAt);
        producedSeconds += seconds(producedAt);
        peakQueue = std::max(peakQueue, static_cast<double>(after.peakBytes));
        peakMemory = std::max(peakMemory, PeakMemory() - memoryBefore);
        state.SetIterationTime(seconds(deliveredAt));
    }
    link.Connection().Disconnect();
    link.Connection().CloseProject();
    const double changes = static_cast<double>(state.iterations()) * static_cast<double>(storm);
    if (readSeconds > 0) {
        state.counters["read_per_s"] = changes / readSeconds;
        state.counters["delivered_per_s"] = changes / deliveredSeconds;
        state.counters["produced_per_s"] = changes / producedSeconds;
        state.counters["peak_queue_MB"] = peakQueue / 1e6;
        state.counters["peak_rss_above_MB"] = peakMemory / 1e6;
    }
    state.SetItemsProcessed(static_cast<int64_t>(changes));
}
BENCHMARK(BM_StormFromSimulator)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
