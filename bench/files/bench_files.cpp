// The file layer under abuse: loading the settings from a profile of nothing but line feeds
// (time and peak resident memory), and saves of the catalogue and of a profile killed at
// random moments (how many temporary files the kills leave, and how many are left once the
// next save of the file has run).
//
// The peak memory is the process's own (VmHWM); run one case alone to read it for that
// case, e.g. --benchmark_filter=ProfileOfLineFeeds/20000000.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "config/profile.h"
#include "tests/support/systemfiles.h"
#include "config/settings.h"
#include "platform/process/programpath.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccalarmarray.h"

namespace {

const std::string kProject = "C:\\Projekte\\Gross.MCP";

// A folder of its own for the program path, removed again when the process ends.
const std::string& ProgramFolder() {
    static const TempFolder folder("bench-files");
    [[maybe_unused]] static const bool pointed = [] {
        if (!folder.Valid()) std::abort();
        PlatformSetProgramPathForTest(folder.Path() + "/morlec");
        return true;
    }();
    return folder.Path();
}

// A field of /proc/self/status in kB, such as "VmHWM".
double StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::atof(line.c_str() + field.size() + 1);
    }
    return 0;
}

// Writes the file in pieces, so that making it does not raise the peak memory measured.
void WriteLineFeeds(const std::string& path, size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string piece(1 << 16, '\n');
    for (size_t left = count; left > 0;) {
        const size_t n = std::min(left, piece.size());
        out.write(piece.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out << "[Settings]\r\nProject=C:\\Projekte\\Gross.MCP\r\n";
}

void BM_ProfileOfLineFeeds(benchmark::State& state) {
    const std::string file = ProgramFolder() + "/linefeeds.cfg";
    WriteLineFeeds(file, static_cast<size_t>(state.range(0)));
    const double residentBefore = StatusKiB("VmRSS");
    for (auto _ : state) {
        CMorlecSettings settings(TestSystemFiles(), file);
        settings.LoadSettings(true);
        settings.LoadPreselect();
        settings.LoadRedundancy();
        benchmark::DoNotOptimize(settings.m_strProject);
    }
    state.counters["VmHWM_MiB"] = StatusKiB("VmHWM") / 1024.0;
    state.counters["VmRSS_before_MiB"] = residentBefore / 1024.0;
    std::filesystem::remove(file);
}
// 20 MB is refused by its size; the largest profile that is read shows the time it takes.
BENCHMARK(BM_ProfileOfLineFeeds)
    ->Arg(20000000)
    ->Arg(4 * 1024 * 1024 - 64)
    ->Unit(benchmark::kMillisecond);

size_t Temporaries(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().extension() == ".tmp";
    return count;
}

// The temporary files of one process: "<target>.<process id>.<number>.tmp".
size_t TemporariesOf(const std::string& folder, pid_t process) {
    const std::string mark = "." + std::to_string(process) + ".";
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        count += entry.path().extension() == ".tmp" && name.find(mark) != std::string::npos;
    }
    return count;
}

// Runs save over and over in a child process and kills it with SIGKILL at a random moment
// within the first 50 ms, 100 times; then saves once more in this process. A kill leaves at
// most the one temporary file of the save it interrupted; the next child's first save
// removes it again.
void KillDuringSaves(benchmark::State& state, const std::function<void()>& save) {
    const std::string& folder = ProgramFolder();
    constexpr int kKills = 100;
    std::mt19937 random(20261216);
    size_t leftByKills = 0;
    size_t beforeNextSave = 0;
    size_t afterNextSave = 0;
    for (auto _ : state) {
        save();
        leftByKills = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            const pid_t child = ::fork();
            if (child < 0) std::abort();
            if (child == 0) {
                for (;;) save();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 50000));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            leftByKills += TemporariesOf(folder, child);
        }
        beforeNextSave = Temporaries(folder);
        save();
        afterNextSave = Temporaries(folder);
    }
    state.counters["kills"] = kKills;
    state.counters["kills_that_left_a_temporary"] = static_cast<double>(leftByKills);
    state.counters["temporaries_before_next_save"] = static_cast<double>(beforeNextSave);
    state.counters["temporaries_after_next_save"] = static_cast<double>(afterNextSave);
}

CWinCCAlarmArray MakeCatalogue(int records) {
    CWinCCAlarmArray alarms;
    for (int i = 0; i < records; ++i) {
        CWinCCAlarm alarm;
        alarm.SetNumber(100000 + i);
        alarm.m_strTarget = i % 2 ? "Meier;Schulz" : "Bereitschaft";
        alarm.m_strText = "Linie 4 Pumpe " + std::to_string(i) + " Motorschutz ausgeloest";
        alarm.m_nPrio = 5;
        alarms.Add(alarm);
    }
    return alarms;
}

void BM_KilledCatalogueSaves(benchmark::State& state) {
    const CWinCCAlarmArray alarms = MakeCatalogue(100000);
    KillDuringSaves(state, [&] { alarms.SaveFile(TestSystemFiles(), kProject); });
}
BENCHMARK(BM_KilledCatalogueSaves)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_KilledProfileSaves(benchmark::State& state) {
    const CProfile profile(TestSystemFiles(), ProgramFolder() + "/morlec.cfg");
    unsigned count = 0;
    KillDuringSaves(state, [&] {
        profile.WriteString("Settings", "Project", std::to_string(++count).c_str());
    });
}
BENCHMARK(BM_KilledProfileSaves)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
