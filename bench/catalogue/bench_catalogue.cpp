// The catalogue file with 100,000 records (about 8 MB): reading and merging it as a project
// start does, writing it as an import does, and the memory the loaded catalogue takes.

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/process/programpath.h"
#include "tests/support/systemfiles.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccalarmarray.h"

namespace {

constexpr int kRecords = 100000;
const std::string kProject = "C:\\Projekte\\Gross.MCP";

// A folder of its own for the program path, removed again when the process ends.
const std::string& ProgramFolder() {
    static const TempFolder folder("bench-catalogue");
    [[maybe_unused]] static const bool pointed = [] {
        if (!folder.Valid()) std::abort();
        PlatformSetProgramPathForTest(folder.Path() + "/morlec");
        return true;
    }();
    return folder.Path();
}

// Texts of typical length, so that the file comes to about 80 bytes a line.
CWinCCAlarmArray MakeCatalogue(int records = kRecords) {
    CWinCCAlarmArray alarms;
    for (int i = 0; i < records; ++i) {
        CWinCCAlarm alarm;
        alarm.SetNumber(100000 + i);
        alarm.m_wClass = static_cast<uint16_t>(1 + i % 16);
        alarm.m_bActive = i % 3 == 0;
        alarm.m_strTarget = i % 2 ? "Meier;Schulz" : "Bereitschaft";
        alarm.m_strText = "Linie 4 Pumpe " + std::to_string(i) + " Motorschutz ausgeloest";
        alarm.m_strSendText = i % 4 ? "" : "Pumpe ausgefallen";
        alarm.m_nPrio = 5;
        alarms.Add(alarm);
    }
    return alarms;
}

void WriteCatalogueFile() {
    ProgramFolder();
    MakeCatalogue().SaveFile(TestSystemFiles(), kProject);
}

void BM_LoadAndMerge(benchmark::State& state) {
    WriteCatalogueFile();
    CWinCCAlarmArray alarms;
    for (auto _ : state) {
        alarms.LoadFile(TestSystemFiles(), kProject);
        alarms.MergeFile(TestSystemFiles(), kProject, true);
        benchmark::DoNotOptimize(alarms.GetSize());
    }
    state.counters["records"] = alarms.GetSize();
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(CWinCCAlarmArray::GetFileName(kProject)));
}
BENCHMARK(BM_LoadAndMerge)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    ProgramFolder();
    CWinCCAlarmArray alarms = MakeCatalogue();
    for (auto _ : state) alarms.SaveFile(TestSystemFiles(), kProject);
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(CWinCCAlarmArray::GetFileName(kProject)));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// The look-up a notification makes; the same time for a small and a large catalogue.
void BM_Find(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    CWinCCAlarmArray alarms = MakeCatalogue(records);
    int32_t number = 100000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(alarms.Find(number));
        number = number == 100000 + records - 1 ? 100000 : number + 1;
    }
}
BENCHMARK(BM_Find)->Arg(1000)->Arg(kRecords);

// Heap in use by a catalogue loaded from the file, measured with mallinfo2.
void BM_CatalogueMemory(benchmark::State& state) {
    WriteCatalogueFile();
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::malloc_trim(0);
        size_t before = ::mallinfo2().uordblks;
        state.ResumeTiming();
        {
            CWinCCAlarmArray alarms;
            alarms.LoadFile(TestSystemFiles(), kProject);
            alarms.MergeFile(TestSystemFiles(), kProject, true);
            bytes = ::mallinfo2().uordblks - before;
            benchmark::DoNotOptimize(alarms.GetSize());
        }
    }
    state.counters["heap_bytes"] = static_cast<double>(bytes);
    state.counters["heap_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CatalogueMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
