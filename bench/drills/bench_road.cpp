// The figures of an alarm's whole road, in one run side by side: morlec (release build,
// hidden, diagnostics off) between wincc-sim and tavrix-sim, each a process in a runtime
// folder of its own.
//
//   BareClient/Kept        a client sending send2 to tavrix-sim as fast as it can on one
//                          object (one connection): the server's own rate
//   BareClient/PerCommand  the same with a new object for every command, as morlec sends
//                          each alarm command
//   RoadThroughput         10,000 state changes over 2,000 messages played by wincc-sim at
//                          once, to the last command in tavrix-sim's journal; its rate and
//                          its share of the bare client's rate
//   RoadLatency            1,000 state changes at 100 a second: from asking wincc-sim for
//                          the change to the command's line in tavrix-sim's journal, p50
//                          and p99
//   AckRoundTrip           1,000 recipients' acknowledgements one after the other: from
//                          asking tavrix-sim for the acknowledgement to the line in
//                          wincc-sim's acknowledgement journal, p50 and p99
//   OutageDrain            10,000 state changes while tavrix-sim is away, waiting in
//                          morlec's outbox; tavrix-sim started again: the time from its
//                          READY to the first waiting page in its journal, and the rate at
//                          which the outbox drains
//
// MORLEC_BIN_DIR names the build whose programs run: the road of another build of morlec
// (the one before its outbox) is measured on the same machine that way.
// MORLEC_ROAD_SCALE divides the sizes (e.g. 10 for a quick look).

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "pager/tavrixsend.h"
#include "platform/com/com.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/fs/posixfs.h"
#include "store/stationstore.h"
#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/e2e/station/drill.h"
#include "tests/e2e/station/roadmodel.h"
#include "tests/support/pollutil.h"

namespace {

// Every change is in the outbox once the store's count of waiting commands has stood still
// for a second (read beside the running program, as sqlite3 would).
void WaitStoreStill(const std::string& path) {
    int64_t count = -1;
    auto still = std::chrono::steady_clock::now();
    (void)PollUntil(
        [&] {
            CPosixFs files;
            std::unique_ptr<CStationStore> store;
            int64_t now = -1;
            if (CStationStore::Open(files, path, "", store).usable) store->CountWaiting(now);
            if (now != count) {
                count = now;
                still = std::chrono::steady_clock::now();
            }
            return count > 0 && std::chrono::steady_clock::now() - still >= std::chrono::seconds(1);
        },
        std::chrono::seconds(120), std::chrono::milliseconds(50));
}

using Clock = std::chrono::steady_clock;

void FindBuild() {
    static const bool found = [] {
        UseTheBuildOfThisProgram();
        TavrixRegisterClass();
        return true;
    }();
    (void)found;
}

uint32_t Scaled(uint32_t size) {
    const char* scale = std::getenv("MORLEC_ROAD_SCALE");
    const uint32_t by = scale ? std::max(1, std::atoi(scale)) : 1;
    return std::max<uint32_t>(size / by, 10);
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[at];
}

// Time stamps of the lines a journal file gains, taken as the kernel reports each write
// (inotify), not at a polling interval.
class JournalWatch {
public:
    explicit JournalWatch(const std::string& path) : m_path(path) {
        std::ofstream touch(path, std::ios::app);
        m_offset = std::filesystem::file_size(path);
        m_fd = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(m_fd, path.c_str(), IN_MODIFY);
        m_thread = std::thread([this] { Run(); });
    }
    ~JournalWatch() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    // The time stamps of the lines so far, in order.
    std::vector<Clock::time_point> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_lines.size();
    }

private:
    void Run() {
        std::ifstream in(m_path, std::ios::binary);
        std::string partial;
        char events[4096];
        while (!m_stop) {
            if (read(m_fd, events, sizeof events) <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const auto now = Clock::now();
            in.clear();
            in.seekg(static_cast<std::streamoff>(m_offset));
            std::string chunk((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            m_offset += chunk.size();
            partial += chunk;
            size_t lines = 0;
            for (size_t at = partial.find('\n'); at != std::string::npos; at = partial.find('\n')) {
                // The recipient table read by a renewed object is no page.
                if (partial.compare(0, at, "ACCEPT [GetValue(Setup.Targets)]") != 0) ++lines;
                partial.erase(0, at + 1);
            }
            std::lock_guard lock(m_mutex);
            m_lines.insert(m_lines.end(), lines, now);
        }
    }

    std::string m_path;
    size_t m_offset = 0;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_lines;
    std::thread m_thread;
};

// The plant running a generated project under the plant's path and morlec forwarding it,
// every message selected, gone events passed on by call id.
struct Road {
    Plant plant;
    TempFolder files{"morlec-road"};
    MorlecProgram morlec{"morlec-road-program"};
    RoadModel* model = nullptr;
    std::unique_ptr<RoadModel> owned;

    bool Start(uint32_t messages) {
        std::vector<RoadMessage> catalogue;
        for (uint32_t n = 1; n <= messages; ++n)
            catalogue.push_back({n, true, "", "Anlage " + std::to_string(n) + ": St\xF6rung", ""});
        RoadModel project(RoadSettings{}, catalogue);
        catalogue.push_back({9999, true, "", "Probe", ""});
        owned = std::make_unique<RoadModel>(RoadSettings{}, catalogue);
        model = owned.get();
        if (!plant.Start()) return false;
        const std::string file = files.Write("road.sim", project.ProjectFile());
        return plant.WinCC({"run", file, "--as", kPlantProject}) &&
               morlec.WriteConfig(RoadSettings{}.Lines(kPlantProject)) &&
               morlec.WriteFile("Klaeranlage.MLX", model->CatalogueFile()) &&
               morlec.Start({"-HIDE"}) && plant.WaitActive();
    }
};

double g_bareKeptRate = 0;

void BM_BareClient(benchmark::State& state) {
    FindBuild();
    const bool kept = state.range(0) == 1;
    const uint32_t commands = Scaled(10000);
    double rate = 0;
    for (auto _ : state) {
        Plant plant;
        if (!plant.Start()) {
            state.SkipWithError("plant did not start");
            return;
        }
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ComPtr<IUnknown> object;
        if (kept && FAILED(CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_IUnknown,
                                            object.ReceiveVoid()))) {
            state.SkipWithError("no Tavrix object");
            return;
        }
        const auto start = Clock::now();
        try {
            for (uint32_t i = 0; i < commands; ++i) {
                const std::string command =
                    "[send2(\"Schulz\",\"Anlage " + std::to_string(i) +
                    ": St\xF6rung\",\"\",0,\"Morlec\",\":" + std::to_string(i % 2000 + 1) + "\",)]";
                if (kept)
                    PagerCommandResult(object.Get(), command);
                else
                    PagerSendAlarmCommand(command);
            }
        } catch (const ComError& error) {
            state.SkipWithError("command failed");
            return;
        }
        const auto took = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        rate = commands / std::chrono::duration<double>(took).count();
    }
    if (kept) g_bareKeptRate = rate;
    state.counters["commands_per_s"] = rate;
}
BENCHMARK(BM_BareClient)
    ->ArgName("kept")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RoadThroughput(benchmark::State& state) {
    FindBuild();
    const uint32_t messages = Scaled(2000);
    const uint32_t changes = Scaled(10000);
    double rate = 0;
    for (auto _ : state) {
        Road road;
        if (!road.Start(messages)) {
            state.SkipWithError("road did not start");
            return;
        }
        std::vector<RoadChange> played;
        std::vector<uint32_t> states(messages + 1, 0);
        for (uint32_t i = 0; i < changes; ++i) {
            const uint32_t n = i % messages + 1;
            states[n] = states[n] == 1 ? 2 : 1;
            played.push_back({n, states[n]});
        }
        road.model->Play(played);
        const size_t expected = road.model->ExpectedCount();
        // Counting the journal's lines as they are written costs the machine far less than
        // reading the whole file again and again, which would take a core from the road.
        JournalWatch watch(road.plant.TavrixJournalPath());
        const auto start = Clock::now();
        if (!WinCCRequest({"storm", std::to_string(changes)}) ||
            !WaitForCount([&] { return watch.Count(); }, expected)) {
            state.SkipWithError("storm did not arrive");
            return;
        }
        const auto took = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        rate = expected / std::chrono::duration<double>(took).count();
    }
    state.counters["commands_per_s"] = rate;
    if (g_bareKeptRate > 0) state.counters["share_of_bare_pct"] = 100.0 * rate / g_bareKeptRate;
}
BENCHMARK(BM_RoadThroughput)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RoadLatency(benchmark::State& state) {
    FindBuild();
    const uint32_t changes = Scaled(1000);
    const uint32_t messages = 200;
    const auto interval = std::chrono::milliseconds(10);
    std::vector<double> latencies;
    for (auto _ : state) {
        Road road;
        if (!road.Start(messages)) {
            state.SkipWithError("road did not start");
            return;
        }
        JournalWatch watch(road.plant.TavrixJournalPath());
        std::vector<Clock::time_point> asked;
        std::vector<bool> raised(messages + 1, false);
        const auto start = Clock::now();
        for (uint32_t i = 0; i < changes; ++i) {
            const uint32_t n = i % messages + 1;
            raised[n] = !raised[n];
            asked.push_back(Clock::now());
            if (!WinCCRequest({raised[n] ? "raise" : "clear", std::to_string(n)})) {
                state.SkipWithError("wincc-sim refused a change");
                return;
            }
            std::this_thread::sleep_until(start + (i + 1) * interval);
        }
        if (!WaitForCount([&] { return watch.Count(); }, changes)) {
            state.SkipWithError("changes did not arrive");
            return;
        }
        const auto lines = watch.Lines();
        for (uint32_t i = 0; i < changes; ++i)
            latencies.push_back(Milliseconds(lines[i] - asked[i]));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
}
BENCHMARK(BM_RoadLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AckRoundTrip(benchmark::State& state) {
    FindBuild();
    const uint32_t acks = Scaled(1000);
    std::vector<double> latencies;
    for (auto _ : state) {
        Road road;
        if (!road.Start(acks)) {
            state.SkipWithError("road did not start");
            return;
        }
        // Every message comes once, so every one has an open call.
        JournalWatch calls(road.plant.TavrixJournalPath());
        if (!WinCCRequest({"storm", std::to_string(acks)}) ||
            !WaitForCount([&] { return calls.Count(); }, acks)) {
            state.SkipWithError("calls were not raised");
            return;
        }
        JournalWatch watch(road.plant.WinCCJournalPath());
        const auto start = Clock::now();
        for (uint32_t n = 1; n <= acks; ++n) {
            const auto asked = Clock::now();
            if (!TavrixRequest({"ack", RoadModel::CliId(n), "Schulz"})) {
                state.SkipWithError("tavrix-sim refused an acknowledgement");
                return;
            }
            (void)PollUntil([&] { return watch.Count() >= n; }, std::chrono::seconds(10),
                            std::chrono::microseconds(50));
            const auto lines = watch.Lines();
            if (lines.size() < n) {
                state.SkipWithError("an acknowledgement did not arrive");
                return;
            }
            latencies.push_back(Milliseconds(lines[n - 1] - asked));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
}
BENCHMARK(BM_AckRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OutageDrain(benchmark::State& state) {
    FindBuild();
    const uint32_t messages = Scaled(2000);
    const uint32_t changes = Scaled(10000);
    double rate = 0;
    double firstMs = 0;
    for (auto _ : state) {
        Road road;
        if (!road.Start(messages)) {
            state.SkipWithError("road did not start");
            return;
        }
        road.plant.TavrixProcess().Kill();
        if (!WinCCRequest({"storm", std::to_string(changes)})) {
            state.SkipWithError("wincc-sim refused the storm");
            return;
        }
        WaitStoreStill(road.morlec.File("morlec.db"));
        JournalWatch watch(road.plant.TavrixJournalPath());
        if (!road.plant.StartTavrix()) {
            state.SkipWithError("tavrix-sim did not start again");
            return;
        }
        const auto ready = Clock::now();
        if (!WaitForCount([&] { return watch.Count(); }, changes)) {
            state.SkipWithError("the waiting pages did not arrive");
            return;
        }
        const auto lines = watch.Lines();
        firstMs = Milliseconds(lines.front() - ready);
        const auto drained = lines[changes - 1] - lines.front();
        state.SetIterationTime(std::chrono::duration<double>(lines[changes - 1] - ready).count());
        rate = changes / std::max(1e-9, std::chrono::duration<double>(drained).count());
    }
    state.counters["first_page_ms"] = firstMs;
    state.counters["drain_commands_per_s"] = rate;
}
BENCHMARK(BM_OutageDrain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
