// What the station's store costs, on the disk of the temporary folder, with WAL and a full
// sync at every commit:
//
//   Store/batch:N       N commands appended in one transaction (one sync), then handed
//                       over and marked done as the sender does (one commit a command,
//                       and one more for the first): the cost of one command's life in
//                       the store is the time divided by N
//   StoreAppend/batch:N appending alone: what the notification path waits for
//   PageLog/batch:N     N page log rows written in one transaction; items per second is
//                       the insert rate
//
// batch 1 is a quiet station (every alarm alone), batch 100 a storm.
//
//   PageLogLarge        a log of 10 million rows (MORLEC_PAGELOG_ROWS sets another size),
//                       their times spread over the last 100 days, written in the page log
//                       writer's batches of 2,000 rows: the insert rate and the longest
//                       batch, the file's size; then the window's queries (the newest page,
//                       one message's, the faults, a text) alone, and the newest page asked
//                       every 20 ms for 5 s while a writer commits a batch after another,
//                       both on the station's one store and on a connection of its own; then
//                       pruning to the default limits (90 days, 1 GiB) in the pruner's steps
//                       for at most 60 s: the rate and the longest step, what a writer or a
//                       query waits for at most meanwhile.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/figures.h"
#include "platform/fs/posixfs.h"
#include "store/pagelogwriter.h"
#include "store/stationstore.h"
#include "tests/support/tempfolder.h"

namespace {

std::unique_ptr<CStationStore> OpenStore(const TempFolder& folder, benchmark::State& state) {
    CPosixFs files;
    std::unique_ptr<CStationStore> store;
    const StoreOpenResult opened = CStationStore::Open(files, folder.File("morlec.db"), "", store);
    if (!opened.usable) state.SkipWithError(opened.text.c_str());
    return store;
}

void BM_Store(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    TempFolder folder("morlec-bench-store");
    auto store = OpenStore(folder, state);
    if (!store) return;
    const std::string text =
        "[send2(\"Schulz\",\"Anlage 17: St\xF6rung der Pumpe\",\"\",0,\"Morlec\",\":17\",)]";
    std::vector<StoredCommand> commands(static_cast<size_t>(batch));
    int64_t done = 0;
    for (auto _ : state) {
        for (StoredCommand& command : commands) {
            command.callId = ":17";
            command.text = text;
        }
        if (!store->AppendBatch(commands).ok) state.SkipWithError("append failed");
        // The sender's drain: one commit a command, marking it done and the next handed over.
        bool marked = store->MarkHandedOver(commands.front().id).ok;
        for (size_t i = 1; i < commands.size() && marked; ++i) {
            marked = store->MarkDoneAndHandOver(commands[i - 1].id, commands[i].id).ok;
        }
        if (!marked || !store->MarkDone(commands.back().id).ok) state.SkipWithError("mark failed");
        done += batch;
    }
    state.SetItemsProcessed(done);
}
BENCHMARK(BM_Store)->ArgNames({"batch"})->Arg(1)->Arg(100)->UseRealTime()->Unit(
    benchmark::kMicrosecond);

void BM_StoreAppend(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    TempFolder folder("morlec-bench-store");
    auto store = OpenStore(folder, state);
    if (!store) return;
    std::vector<StoredCommand> commands(static_cast<size_t>(batch));
    int64_t appended = 0;
    for (auto _ : state) {
        for (StoredCommand& command : commands) {
            command.callId = ":17";
            command.text = "[send2(\"Schulz\",\"Anlage 17\",\"\",0)]";
        }
        if (!store->AppendBatch(commands).ok) state.SkipWithError("append failed");
        appended += batch;
    }
    state.SetItemsProcessed(appended);
}
BENCHMARK(BM_StoreAppend)
    ->ArgNames({"batch"})
    ->Arg(1)
    ->Arg(100)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PageLog(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    TempFolder folder("morlec-bench-store");
    auto store = OpenStore(folder, state);
    if (!store) return;
    std::vector<PageLogEntry> rows(static_cast<size_t>(batch));
    int64_t written = 0;
    int64_t at = 0;
    for (auto _ : state) {
        for (PageLogEntry& row : rows) {
            row.at = ++at;
            row.step = PageStep::kQueued;
            row.project = "Kl\xE4ranlage";
            row.messageNumber = at % 1000;
            row.messageClass = "Alarm";
            row.text = "Anlage 17: St\xF6rung der Pumpe";
            row.recipient = "Schulz";
            row.command = "[send2(\"Schulz\",\"Anlage 17: St\xF6rung der Pumpe\",\"\",0)]";
            row.callId = ":17";
        }
        if (!store->Write(rows).ok) state.SkipWithError("write failed");
        written += batch;
    }
    state.SetItemsProcessed(written);
}
BENCHMARK(BM_PageLog)
    ->ArgNames({"batch"})
    ->Arg(1)
    ->Arg(100)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

using Clock = BenchClock;

int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Rows as the forwarder and the outbox write them for a storm: came, queued, sent, answer.
void FillRows(std::vector<PageLogEntry>& rows, int64_t& n, int64_t firstAt, int64_t stepMs) {
    static const PageStep kSteps[] = {PageStep::kCame, PageStep::kQueued, PageStep::kSent,
                                      PageStep::kAnswer};
    for (PageLogEntry& row : rows) {
        row = PageLogEntry{};
        row.at = firstAt + n * stepMs;
        row.step = kSteps[n % 4];
        row.project = "Kl\xE4ranlage";
        row.messageNumber = n / 4 % 10000 + 1;
        row.messageClass = "Alarm";
        row.text = "Anlage " + std::to_string(row.messageNumber) + ": St\xF6rung der Pumpe";
        row.recipient = "Schulz";
        if (row.step == PageStep::kQueued)
            row.command = "[send2(\"Schulz\",\"" + row.text +
                          "\",\"\",0,\"Morlec\",\":" + std::to_string(row.messageNumber) + "\",)]";
        if (row.step == PageStep::kAnswer) row.detail = "OK";
        row.callId = ":" + std::to_string(row.messageNumber);
        ++n;
    }
}

// The newest page asked every 20 ms for 5 s on reader while writer commits the writer's
// batches one after another; the milliseconds each query took.
std::vector<double> QueriesWhileWriting(IPageLog& reader, IPageLog& writer, int64_t& n,
                                        int64_t firstAt, int64_t stepMs, size_t& batches) {
    std::atomic<bool> stop{false};
    batches = 0;
    std::thread writing([&] {
        std::vector<PageLogEntry> rows(CPageLogWriter::kMaxBatch);
        while (!stop) {
            FillRows(rows, n, firstAt, stepMs);
            if (!writer.Write(rows).ok) return;
            ++batches;
        }
    });
    std::vector<double> took;
    std::vector<PageLogEntry> page;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        const auto asked = Clock::now();
        (void)reader.Query(PageLogQuery{}, page);
        took.push_back(BenchMs(Clock::now() - asked));
        std::this_thread::sleep_until(asked + std::chrono::milliseconds(20));
    }
    stop = true;
    writing.join();
    return took;
}

void BM_PageLogLarge(benchmark::State& state) {
    const char* size = std::getenv("MORLEC_PAGELOG_ROWS");
    const int64_t total = size ? std::max<int64_t>(10000, std::atoll(size)) : 10000000;
    TempFolder folder("morlec-bench-pagelog");
    for (auto _ : state) {
        auto store = OpenStore(folder, state);
        if (!store) return;
        const int64_t span = 100LL * 24 * 60 * 60 * 1000;
        const int64_t stepMs = std::max<int64_t>(1, span / total);
        const int64_t firstAt = WallMs() - span;
        int64_t n = 0;
        std::vector<PageLogEntry> rows(CPageLogWriter::kMaxBatch);
        std::vector<double> batchMs;
        const auto start = Clock::now();
        while (n < total) {
            FillRows(rows, n, firstAt, stepMs);
            const auto began = Clock::now();
            if (!store->Write(rows).ok) {
                state.SkipWithError("write failed");
                return;
            }
            batchMs.push_back(BenchMs(Clock::now() - began));
        }
        const double insertS = BenchMs(Clock::now() - start) / 1000;
        state.counters["rows"] = static_cast<double>(n);
        state.counters["insert_rows_per_s"] = n / insertS;
        state.counters["insert_batch_p99_ms"] = BenchPercentile(batchMs, 0.99);
        state.counters["insert_batch_max_ms"] = BenchPercentile(batchMs, 1.0);
        std::error_code error;
        const auto fileMb = [&](const char* name) {
            const uintmax_t bytes = std::filesystem::file_size(folder.File(name), error);
            return error ? 0.0 : bytes / 1048576.0;
        };
        state.counters["file_mb"] = fileMb("morlec.db");
        state.counters["wal_mb"] = fileMb("morlec.db-wal");
        state.counters["file_bytes_per_row"] = fileMb("morlec.db") * 1048576.0 / n;

        // The window's queries on a log this size, nothing else running.
        const auto queryMs = [&](PageLogQuery query) {
            std::vector<PageLogEntry> page;
            const auto asked = Clock::now();
            (void)store->Query(query, page);
            return BenchMs(Clock::now() - asked);
        };
        state.counters["query_newest_ms"] = queryMs(PageLogQuery{});
        PageLogQuery message;
        message.messageNumber = 17;
        state.counters["query_message_ms"] = queryMs(message);
        PageLogQuery faults;
        faults.faultsOnly = true;
        state.counters["query_faults_ms"] = queryMs(faults);
        PageLogQuery text;
        text.textContains = "Anlage 4711:";
        state.counters["query_text_ms"] = queryMs(text);

        // The newest page while a writer commits: on the station's one store, and on a
        // connection of the window's own.
        size_t batches = 0;
        std::vector<double> shared =
            QueriesWhileWriting(*store, *store, n, firstAt, stepMs, batches);
        state.counters["query_while_writing_p50_ms"] = BenchPercentile(shared, 0.50);
        state.counters["query_while_writing_p99_ms"] = BenchPercentile(shared, 0.99);
        state.counters["query_while_writing_max_ms"] = BenchPercentile(shared, 1.0);
        state.counters["batches_while_querying"] = static_cast<double>(batches);
        {
            auto own = OpenStore(folder, state);
            if (!own) return;
            std::vector<double> apart =
                QueriesWhileWriting(*own, *store, n, firstAt, stepMs, batches);
            state.counters["query_own_connection_p99_ms"] = BenchPercentile(apart, 0.99);
            state.counters["query_own_connection_max_ms"] = BenchPercentile(apart, 1.0);
        }

        // Pruning to the default limits, in the pruner's steps.
        const PruneLimits limits;
        std::vector<double> stepsMs;
        int64_t removed = 0;
        bool done = false;
        const auto pruneStart = Clock::now();
        while (Clock::now() - pruneStart < std::chrono::seconds(60)) {
            int64_t step = 0;
            const auto began = Clock::now();
            if (!store->PruneStep(WallMs(), limits, step).ok) {
                state.SkipWithError("prune failed");
                return;
            }
            stepsMs.push_back(BenchMs(Clock::now() - began));
            removed += step;
            if (step == 0) {
                done = true;
                break;
            }
        }
        const double pruneS = BenchMs(Clock::now() - pruneStart) / 1000;
        state.counters["prune_rows_removed"] = static_cast<double>(removed);
        state.counters["prune_rows_per_s"] = removed / pruneS;
        state.counters["prune_step_p50_ms"] = BenchPercentile(stepsMs, 0.50);
        state.counters["prune_step_p99_ms"] = BenchPercentile(stepsMs, 0.99);
        state.counters["prune_step_max_ms"] = BenchPercentile(stepsMs, 1.0);
        state.counters["prune_done"] = done ? 1 : 0;
        int64_t used = 0;
        (void)store->UsedBytes(used);
        state.counters["used_mb_after_prune"] = used / 1048576.0;
        state.counters["file_mb_after_prune"] = fileMb("morlec.db");
        state.counters["wal_mb_after_prune"] = fileMb("morlec.db-wal");
        state.SetIterationTime(insertS);
    }
}
BENCHMARK(BM_PageLogLarge)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
