#include <string>

#include <benchmark/benchmark.h>

#include "sim/tavrix/engine.h"

// One send2 in tavrix-sim's engine against the size of its call table: the cost of a
// command must not grow with the calls the server has seen.

namespace {

std::string Send2(const std::string& callId) {
    return "[send2(\"Meier\",\"Kommt: Pumpe 3 Stoerung\",\"\",0,\"Morlec\",\"" + callId + "\",)]";
}

void BM_Send2AgainstCallTable(benchmark::State& state) {
    TavrixEngine engine;
    const auto calls = static_cast<unsigned>(state.range(0));
    // Open calls of distinct ids, as a storm of alarms leaves them.
    for (unsigned i = 0; i < calls; ++i) engine.Execute(Send2("Plant_SRV1:" + std::to_string(i)));
    unsigned next = calls;
    for (auto _ : state) {
        const auto outcome = engine.Execute(Send2("Plant_SRV1:" + std::to_string(next++)));
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["calls"] = static_cast<double>(calls);
}

}  // namespace

// A fixed number of commands, so the table grows by little during the run.
BENCHMARK(BM_Send2AgainstCallTable)
    ->Arg(1500)
    ->Arg(51500)
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
