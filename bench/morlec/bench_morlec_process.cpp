// morlec as a process between wincc-sim, tavrix-sim and vesk, in a program folder of its
// own, on the offscreen window platform:
//
//   StartToFirstTick  from the start of the process to its first supervision tick, which
//                     connects to the running project (diagnostics on, read from vesk);
//                     also the time until its window opened (the project's message
//                     configuration opened)
//   IdleCpu           the processor time of a connected, idle morlec over a while:
//                     MORLEC_IDLE_SECONDS seconds, 60 unless set; as a share of one core

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// utime + stime of a process, in clock ticks; -1 when it cannot be read.
long ProcessorTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command's name in parentheses may hold blanks; the fields follow the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long utime = -1, stime = -1;
    // Fields 3 (state) to 15 (stime): utime is the 14th, stime the 15th.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stol(field);
        if (number == 15) stime = std::stol(field);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

bool Prepare(MorlecProgram& morlec) {
    return morlec.Valid() && morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
           morlec.WriteCatalogue("Klaeranlage");
}

void BM_StartToFirstTick(benchmark::State& state) {
    UseTheBuildOfThisProgram();
    double opened = 0;
    for (auto _ : state) {
        // A fresh plant and program folder for every start, made outside the time taken.
        Plant plant;
        MorlecProgram morlec;
        if (!plant.Start() || !Prepare(morlec)) {
            state.SkipWithError("the plant or the program folder could not be made");
            return;
        }
        const auto start = Clock::now();
        if (!morlec.Start({"-DEBUG"}) ||
            !plant.WaitVesk("MSCSOpenProject:", std::chrono::seconds(30))) {
            state.SkipWithError("morlec did not open its window");
            return;
        }
        const auto open = Clock::now();
        if (!plant.WaitVesk(" OK(", std::chrono::seconds(30))) {
            state.SkipWithError("morlec did not connect");
            return;
        }
        const auto tick = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(tick - start).count());
        opened += Milliseconds(open - start);
    }
    state.counters["window_open_ms"] =
        benchmark::Counter(opened, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToFirstTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleCpu(benchmark::State& state) {
    UseTheBuildOfThisProgram();
    const char* setting = std::getenv("MORLEC_IDLE_SECONDS");
    const int seconds = setting ? std::max(1, std::atoi(setting)) : 60;
    Plant plant;
    MorlecProgram morlec;
    if (!plant.Start() || !Prepare(morlec) || !morlec.Start({}) || !plant.WaitActive()) {
        state.SkipWithError("morlec did not connect");
        return;
    }
    const long hertz = sysconf(_SC_CLK_TCK);
    for (auto _ : state) {
        const long before = ProcessorTicks(morlec.Process().Pid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const long after = ProcessorTicks(morlec.Process().Pid());
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (before < 0 || after < 0) {
            state.SkipWithError("the process's times could not be read");
            return;
        }
        const double cpu = static_cast<double>(after - before) / static_cast<double>(hertz);
        state.SetIterationTime(wall);
        state.counters["cpu_seconds"] = cpu;
        state.counters["core_percent"] = 100.0 * cpu / wall;
    }
    if (!StillRuns(morlec.Process())) state.SkipWithError("morlec ended while idle");
}
BENCHMARK(BM_IdleCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
