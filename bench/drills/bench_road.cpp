// The figures of an alarm's whole road, in one run side by side: morlec (release build,
// hidden, diagnostics off) between wincc-sim and tavrix-sim, each a process in a runtime
// folder of its own.
//
//   BareClient/kept:1      a client sending send2 to tavrix-sim as fast as it can on one
//                          object (one connection): the server's own rate
//   BareClient/kept:0      the same with a new object for every command, as morlec sends
//                          each alarm command
//   RoadThroughput         10,000 state changes over 2,000 messages played by wincc-sim at
//                          once, to the last command in tavrix-sim's journal; its rate and
//                          its shares of both bare rates (share_of_bare_kept_pct divides by
//                          BareClient/kept:1, share_of_bare_per_command_pct by
//                          BareClient/kept:0; both only when BareClient ran before in
//                          the same run)
//   RoadLatency            1,000 state changes at 100 a second: from asking wincc-sim for
//                          the change to the command's line in tavrix-sim's journal, p50
//                          and p99
//   AckRoundTrip           1,000 recipients' acknowledgements one after the other: from
//                          asking tavrix-sim for the acknowledgement to the line in
//                          wincc-sim's acknowledgement journal, p50 and p99
//   OutageDrain            10,000 state changes while tavrix-sim is away, waiting in
//                          morlec's outbox; tavrix-sim started again: the time from its
//                          READY to the first waiting page in its journal, and the rate at
//                          which the outbox drains, with its shares of both bare rates
//   Storm/tavrix_up:1      1,000,000 state changes over 10,000 messages from wincc-sim at once
//                          with tavrix-sim up: the rates at which morlec read them from the
//                          runtime, decided and committed them (the page log's "queued"
//                          rows, counted beside the running program) and delivered them;
//                          morlec's peak memory (VmHWM); every message's comes counted in
//                          tavrix-sim's journal against what the settings call for
//   Storm/tavrix_up:0      the same with tavrix-sim killed before the storm and started
//                          again once everything is committed
//
// MORLEC_BIN_DIR names the build whose programs run: the road of another build of morlec
// (the one before its outbox) is measured on the same machine that way.
// MORLEC_ROAD_SCALE divides the sizes (e.g. 10 for a quick look); MORLEC_STORM_CHANGES sets
// the storm's changes (the largest a machine takes, when 1,000,000 is too many).

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/figures.h"
#include "pager/tavrixsend.h"
#include "platform/com/com.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/fs/posixfs.h"
#include "platform/store/database.h"
#include "store/pagelog.h"
#include "store/stationstore.h"
#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/e2e/station/drill.h"
#include "tests/e2e/station/roadmodel.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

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

using Clock = BenchClock;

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
double g_barePerCommandRate = 0;

// A rate's shares of the bare client's two rates, each counter named by its divisor.
void CountShares(benchmark::State& state, double rate) {
    if (g_bareKeptRate > 0)
        state.counters["share_of_bare_kept_pct"] = 100.0 * rate / g_bareKeptRate;
    if (g_barePerCommandRate > 0)
        state.counters["share_of_bare_per_command_pct"] = 100.0 * rate / g_barePerCommandRate;
}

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
    (kept ? g_bareKeptRate : g_barePerCommandRate) = rate;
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
    CountShares(state, rate);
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
        for (uint32_t i = 0; i < changes; ++i) latencies.push_back(BenchMs(lines[i] - asked[i]));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = BenchPercentile(latencies, 0.50);
    state.counters["p99_ms"] = BenchPercentile(latencies, 0.99);
    state.counters["max_ms"] = BenchPercentile(latencies, 1.0);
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
            latencies.push_back(BenchMs(lines[n - 1] - asked));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = BenchPercentile(latencies, 0.50);
    state.counters["p99_ms"] = BenchPercentile(latencies, 0.99);
    state.counters["max_ms"] = BenchPercentile(latencies, 1.0);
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
        firstMs = BenchMs(lines.front() - ready);
        const auto drained = lines[changes - 1] - lines.front();
        state.SetIterationTime(std::chrono::duration<double>(lines[changes - 1] - ready).count());
        rate = changes / std::max(1e-9, std::chrono::duration<double>(drained).count());
    }
    state.counters["first_page_ms"] = firstMs;
    state.counters["drain_commands_per_s"] = rate;
    CountShares(state, rate);
}
BENCHMARK(BM_OutageDrain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The page log's rows by step, counted beside the running program as they are committed.
// The store gives the rows rising ids in the order of its commits, so each look counts only
// the rows after the highest id seen before: a look costs what was committed since the last.
class PageLogCounter {
public:
    explicit PageLogCounter(std::string path) : m_path(std::move(path)) {}

    // Counts the rows committed since the last look; false when the file could not be read
    // this time (no store yet, or a build without one).
    bool Look() {
        std::error_code error;
        if (!m_db && (!std::filesystem::is_regular_file(m_path, error) ||
                      !CDatabase::Open(m_path, {}, m_db).Ok())) {
            m_db.reset();
            return false;
        }
        std::unique_ptr<CDbStatement> statement;
        if (!m_db->Prepare("SELECT step, count(*), max(id) FROM page_log WHERE id > ?1"
                           " GROUP BY step",
                           statement)
                 .Ok())
            return false;
        statement->Bind(1, m_last);
        DbResult result;
        std::map<int64_t, int64_t> counts;
        int64_t last = m_last;
        DbStep step;
        while ((step = statement->Step(result)) == DbStep::kRow) {
            counts[statement->ColumnInt(0)] += statement->ColumnInt(1);
            last = std::max(last, statement->ColumnInt(2));
        }
        // One statement reads one snapshot: its counts are taken whole or not at all.
        if (step != DbStep::kDone) return false;
        for (const auto& [at, count] : counts) m_counts[at] += count;
        m_last = last;
        return true;
    }
    int64_t Count(PageStep step) const {
        const auto it = m_counts.find(static_cast<int64_t>(step));
        return it == m_counts.end() ? 0 : it->second;
    }

private:
    std::string m_path;
    std::unique_ptr<CDatabase> m_db;
    int64_t m_last = 0;
    std::map<int64_t, int64_t> m_counts;
};

// A figure of /proc/PID/status in MiB ("VmHWM", "VmRSS"); 0 when it cannot be read.
double ProcessMemoryMb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    }
    return 0;
}

uint32_t StormChanges() {
    const char* changes = std::getenv("MORLEC_STORM_CHANGES");
    return changes ? static_cast<uint32_t>(std::max(10, std::atoi(changes))) : Scaled(1000000);
}

// Comes (send2) of each message: those tavrix-sim's journal holds against those expected.
struct ComeCount {
    size_t lost = 0;     // comes missing, over all messages
    size_t doubled = 0;  // comes beyond those expected
    size_t messagesShort = 0;
};

ComeCount CountComes(const std::map<std::string, std::vector<std::string>>& expected,
                     const std::map<std::string, std::vector<std::string>>& journal) {
    const auto comes = [](const std::vector<std::string>& lines) {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.find("[send2(") != std::string::npos;
        }));
    };
    ComeCount count;
    for (const auto& [call, lines] : expected) {
        const auto it = journal.find(call);
        const size_t want = comes(lines);
        const size_t got = it == journal.end() ? 0 : comes(it->second);
        if (got < want) {
            count.lost += want - got;
            ++count.messagesShort;
        } else {
            count.doubled += got - want;
        }
    }
    for (const auto& [call, lines] : journal)
        if (!expected.count(call)) count.doubled += comes(lines);
    return count;
}

void BM_Storm(benchmark::State& state) {
    FindBuild();
    const bool up = state.range(0) == 1;
    const uint32_t messages = Scaled(10000);
    const uint32_t changes = StormChanges();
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
        const pid_t pid = road.morlec.Process().Pid();
        if (!up) road.plant.TavrixProcess().Kill();
        JournalWatch watch(road.plant.TavrixJournalPath());
        PageLogCounter log(road.morlec.File("morlec.db"));

        // The storm request returns once wincc-sim has handed every change to the station's
        // connection: all but what its buffer for the client still holds were read.
        const auto start = Clock::now();
        std::atomic<bool> stormed{false};
        std::atomic<bool> stormOk{false};
        Clock::time_point readAt;
        std::thread storm([&] {
            stormOk = WinCCRequest({"storm", std::to_string(changes)});
            readAt = Clock::now();
            stormed = true;
        });
        // Decided and committed: every command's "queued" row is in the page log. A store that
        // stands still for a minute ends the wait (a build without a store, or a station that
        // lost changes).
        Clock::time_point committedAt{};
        int64_t queued = -1;
        auto moved = Clock::now();
        double rssMb = 0;
        while (true) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            rssMb = std::max(rssMb, ProcessMemoryMb(pid, "VmRSS"));
            if (!log.Look()) {
                if (stormed && Clock::now() - moved > std::chrono::seconds(60)) break;
                continue;
            }
            const int64_t now = log.Count(PageStep::kQueued);
            if (now != queued) moved = Clock::now();
            queued = now;
            if (queued >= static_cast<int64_t>(expected)) {
                committedAt = Clock::now();
                break;
            }
            if (Clock::now() - moved > std::chrono::seconds(60)) break;
        }
        storm.join();
        if (!stormOk) {
            state.SkipWithError("wincc-sim refused the storm");
            return;
        }
        Clock::time_point readyAt = start;
        if (!up) {
            if (!road.plant.StartTavrix()) {
                state.SkipWithError("tavrix-sim did not start again");
                return;
            }
            readyAt = Clock::now();
        }
        const bool delivered =
            WaitForCount([&] { return watch.Count(); }, expected, std::chrono::seconds(60));
        const auto lines = watch.Lines();
        const double peakMb = ProcessMemoryMb(pid, "VmHWM");
        const ComeCount comes =
            CountComes(road.model->Expected(), SplitJournal(road.plant.TavrixJournal()).calls);
        const auto seconds = [](Clock::duration d) {
            return std::chrono::duration<double>(d).count();
        };
        state.counters["changes"] = changes;
        state.counters["commands_expected"] = static_cast<double>(expected);
        state.counters["commands_delivered"] = static_cast<double>(lines.size());
        state.counters["read_changes_per_s"] = changes / seconds(readAt - start);
        if (committedAt != Clock::time_point{})
            state.counters["committed_changes_per_s"] = changes / seconds(committedAt - start);
        else if (queued >= 0)
            state.counters["queued_rows"] = static_cast<double>(queued);
        if (!lines.empty())
            state.counters["delivered_commands_per_s"] =
                lines.size() / std::max(1e-9, seconds(lines.back() - readyAt));
        state.counters["morlec_peak_rss_mb"] = peakMb;
        state.counters["morlec_rss_sampled_max_mb"] = rssMb;
        state.counters["comes_lost"] = static_cast<double>(comes.lost);
        state.counters["comes_doubled"] = static_cast<double>(comes.doubled);
        state.counters["messages_short"] = static_cast<double>(comes.messagesShort);
        std::error_code error;
        const uintmax_t storeBytes =
            std::filesystem::file_size(road.morlec.File("morlec.db"), error);
        if (!error) state.counters["store_file_mb"] = storeBytes / 1048576.0;
        // wincc-sim says in its error output when it dropped the station for not reading.
        const std::string journal = road.plant.TavrixJournalPath();
        const std::string wincc =
            ReadWholeFile(journal.substr(0, journal.rfind('/') + 1) + "wincc.err");
        state.counters["runtime_dropped_station"] =
            static_cast<double>(LinesWith(wincc, "does not read its notifications"));
        state.SetIterationTime(seconds((lines.empty() ? Clock::now() : lines.back()) - start));
        if (!delivered) {
            // A benchmark that fails prints no counters: they go to the error output instead.
            std::string figures;
            for (const auto& [name, counter] : state.counters)
                figures += " " + name + "=" + std::to_string(counter.value);
            std::fprintf(stderr, "Storm/tavrix_up:%d:%s\n", up ? 1 : 0, figures.c_str());
            state.SkipWithError("not every command arrived (figures on the error output)");
        }
    }
}
BENCHMARK(BM_Storm)
    ->ArgName("tavrix_up")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
