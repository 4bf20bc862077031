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

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/fs/posixfs.h"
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

}  // namespace

BENCHMARK_MAIN();
