// What the outbox costs each alarm command, against a server that answers at once, so that
// only the outbox is measured:
//
//   Outbox/store:0/batch:N   no store: appending and the sender's bookkeeping
//   Outbox/store:1/batch:N   with the station's store on the disk of the temporary folder:
//                            the N commands appended together are committed in one
//                            transaction (one full sync), and each is then marked handed
//                            over and done as the sender delivers it (marks without a sync)
//
// batch 1 is a quiet station (every alarm alone), batch 100 a storm.

#include <string>

#include <benchmark/benchmark.h>

#include "pager/outbox.h"
#include "store/stationstore.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "tests/support/tempfolder.h"

namespace {

class Quiet : public IDiagnostics {
public:
    bool IsDiagnosticsOn() override { return false; }
    void WriteDiagnostics(const std::string&) override {}
};

void BM_Outbox(benchmark::State& state) {
    const bool stored = state.range(0) == 1;
    const int batch = static_cast<int>(state.range(1));
    TempFolder folder("morlec-bench-outbox");
    Quiet quiet;
    CSystemClock clock;
    CPosixFs files;
    std::unique_ptr<CStationStore> store;
    if (!CStationStore::Open(files, folder.File("station.db"), "", store).usable) {
        state.SkipWithError("no store");
        return;
    }
    CPagerOutbox outbox(
        quiet, [](const std::string&, bool&) { return std::string("OK"); }, clock);
    if (stored) outbox.OpenStore(*store);
    const std::string text =
        "[send2(\"Schulz\",\"Anlage 17: St\xF6rung der Pumpe\",\"\",0,\"Morlec\",\":17\",)]";
    int64_t commands = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) outbox.Append({PagerCommandKind::kSend2, ":17", text});
        while (outbox.Pump()) {
        }
        commands += batch;
    }
    // Time per iteration divided by the batch is the cost of one command.
    state.SetItemsProcessed(commands);
}
BENCHMARK(BM_Outbox)
    ->ArgNames({"store", "batch"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 100})
    ->Args({1, 100})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
