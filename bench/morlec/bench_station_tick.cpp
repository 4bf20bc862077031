// The supervision tick of the station with a catalogue of 100,000 messages, in the process:
// the station over a window that draws nothing, the in-process SCADA backend running a
// generated project of that size, and the fake Tavrix server. The tick count is the
// benchmark's own, so it decides when the partner mirroring is due.
//
//   Steady       a connected station's tick: running project and redundancy state
//   MirrorIdle   a mirroring pass whose partner files are all older
//   MirrorCopy   a mirroring pass that takes over the partner's newer catalogue file of
//                100,000 lines and loads it
//   MirrorRefuse a mirroring pass whose partner catalogue is newer and 200 MB large: it is
//                refused, and the counters give the window's longest tick while it is
//                (start_max_ms, swap_max_ms) and the worker's pass (pass_max_ms)
//
// A mirroring pass copies and reads the files on a worker: the window thread spends one tick
// starting it and, once the worker is done, one tick swapping its outcome in. The time of a
// mirroring iteration is that of both ticks; the counters start_ms and swap_ms give each
// tick's mean, start_max_ms and swap_max_ms the longest freeze of each. The wait for the
// worker is not the window's time and is not counted.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/fakeclock.h"
#include "platform/fs/posixfs.h"
#include "platform/com/com.h"
#include "sim/wincc/inprocess.h"
#include "platform/process/programpath.h"
#include "platform/tavrix/tavrix.h"
#include "platform/trace/devtrace.h"
#include "sim/wincc/engine.h"
#include "station/morlecstation.h"
#include "tests/support/tempfolder.h"
#include "tests/support/faketavrix.h"

namespace {

constexpr uint32_t kMessages = 100000;
const char* const kProjectPath = "C:\\Projekte\\Gross\\Gross.MCP";
// Later than the mirroring's interval of 30 seconds.
constexpr uint32_t kMirrorDue = 31000;

// The window as far as the station needs one: it keeps what a tick reads back and draws
// nothing. The timer is the benchmark's: it calls OnTimer itself.
class BenchView : public IStationView {
public:
    void SetText(int id, const std::string& text) override { m_texts[id] = text; }
    std::string GetText(int id) const override {
        auto it = m_texts.find(id);
        return it == m_texts.end() ? std::string() : it->second;
    }
    void SetCheck(int id, bool checked) override { m_checks[id] = checked; }
    bool GetCheck(int id) const override {
        auto it = m_checks.find(id);
        return it != m_checks.end() && it->second;
    }
    void SetSelection(int id, int index) override { m_selections[id] = index; }
    int GetSelection(int id) const override {
        auto it = m_selections.find(id);
        return it == m_selections.end() ? -1 : it->second;
    }
    void EnableControl(int, bool) override {}
    void SetItems(int, const std::vector<std::string>&) override {}
    void ShowLamp(int bitmap) override { m_lamp = bitmap; }
    void SetCaption(const std::string&) override {}
    void ShowMessageBox(const std::string& text) override { m_messageBoxes.push_back(text); }
    std::optional<std::string> ChooseProjectFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool RunPreselection(const CWinCCClassArray&, CWinCCAlarmArray&,
                         IPreselectFilterStore&) override {
        return false;
    }
    bool RunAssignment(const CWinCCClassArray&, CWinCCAlarmArray&,
                       const std::vector<std::string>&) override {
        return false;
    }
    void SetWaitCursor(bool) override {}
    void Post(std::function<void()>) override {}
    void StartTimer(uint32_t) override {}
    void HideWindow() override {}
    void MinimizeWindow() override {}
    void EndProgram() override {}

    int Lamp() const { return m_lamp; }
    const std::vector<std::string>& MessageBoxes() const { return m_messageBoxes; }

private:
    std::map<int, std::string> m_texts;
    std::map<int, bool> m_checks;
    std::map<int, int> m_selections;
    int m_lamp = kBmpLampDisconnected;
    std::vector<std::string> m_messageBoxes;
};

// The station connected to the running project of 100,000 messages and Master, with its
// catalogue imported and saved beside the program, and a partner folder.
class TickBench {
public:
    TickBench() {
        DevTraceSetSink([](const std::string&) {});
        PlatformSetProgramPathForTest(m_program.Path() + "/morlec");
        m_clock.Set(m_now);
        RegisterFakeTavrix(m_tavrix);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);

        m_backend.Engine().Run(wsim::GenerateProject(kMessages), kProjectPath);
        m_backend.Engine().SetRedundancy(1);
        std::ofstream(ProgramFile("morlec.cfg"), std::ios::binary)
            << "[Settings]\r\nProject=" << kProjectPath << "\r\n";
        std::ofstream(ProgramFile("morlec.cfg2"), std::ios::binary)
            << "[Redundancy]\r\nCfgPath2=" << m_partner.Path() << "\r\n";

        m_station = std::make_unique<CMorlecStation>(m_view, Context(), false);
        m_station->Open();
        m_station->OnClicked(kIdcImport);
        // The first tick connects, the second reads the redundancy state.
        m_station->OnTimer();
        m_station->OnTimer();
        m_backend.WaitIdle();

        // The partner's copies: the configuration older than the station's own, the
        // catalogue the same as the station's.
        std::filesystem::copy_file(ProgramFile("morlec.cfg"), PartnerFile("morlec.cfg"));
        std::filesystem::copy_file(ProgramFile("Gross.MLX"), PartnerFile("Gross.MLX"));
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(PartnerFile("morlec.cfg"), past);
        std::filesystem::last_write_time(PartnerFile("Gross.MLX"), past);
    }

    ~TickBench() {
        m_station->Close();
        m_backend.WaitIdle();
        m_station.reset();
        ComUnregisterClass(CLSID_Tavrix);
        CoUninitialize();
        PlatformSetProgramPathForTest("");
        DevTraceSetSink({});
    }

    bool Ready(std::string* why) const {
        if (!m_station->IsSupervisionConnected())
            *why = "not connected";
        else if (m_station->GetState() != 1)
            *why = "not Master";
        else if (m_station->Link().Catalogue().GetAlarmsCopy().GetSize() !=
                 static_cast<int>(kMessages))
            *why = "catalogue not imported";
        else
            return true;
        return false;
    }

    void Tick(uint32_t advance) {
        m_now += advance;
        m_clock.Set(m_now);
        m_station->OnTimer();
    }

    void WaitMirroringPass() { m_station->WaitMirroringPass(); }
    StationContext Context() { return {m_clock, m_files, m_backend, m_viewer}; }

    // Makes the partner's catalogue newer than the station's, so the next pass takes it.
    void RenewPartnerCatalogue() {
        const auto local = std::filesystem::last_write_time(ProgramFile("Gross.MLX"));
        std::filesystem::last_write_time(PartnerFile("Gross.MLX"),
                                         local + std::chrono::seconds(10));
    }

    // Makes the partner's catalogue a newer file of that many bytes: its first line a
    // record, the rest left to the file system as a hole.
    void HugePartnerCatalogue(uintmax_t bytes) {
        std::ofstream(PartnerFile("Gross.MLX"), std::ios::binary | std::ios::trunc)
            << "1\t1\tMeier\t1\tText\t\t5\r\n";
        std::filesystem::resize_file(PartnerFile("Gross.MLX"), bytes);
        RenewPartnerCatalogue();
    }

    uint32_t CatalogueSize() const {
        return static_cast<uint32_t>(m_station->Link().Catalogue().GetAlarmsCopy().GetSize());
    }

    std::string ProgramFile(const std::string& name) const { return m_program.Path() + "/" + name; }
    std::string PartnerFile(const std::string& name) const { return m_partner.Path() + "/" + name; }

private:
    TempFolder m_program{"morlec-bench-program"};
    TempFolder m_partner{"morlec-bench-partner"};
    uint32_t m_now = 100000;
    CFakeClock m_clock{m_now};
    OdkInProcess m_backend;
    CNoViewer m_viewer;
    CPosixFs m_files;
    std::shared_ptr<FakeTavrixServer> m_tavrix = std::make_shared<FakeTavrixServer>();
    BenchView m_view;
    std::unique_ptr<CMorlecStation> m_station;
};

void BM_Tick_Steady(benchmark::State& state) {
    TickBench bench;
    std::string why;
    if (!bench.Ready(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    // The clock stands still, so no mirroring pass comes due.
    for (auto _ : state) bench.Tick(0);
}
BENCHMARK(BM_Tick_Steady)->Unit(benchmark::kMicrosecond);

// The longest and the summed time of one kind of tick, in milliseconds.
struct TickTimes {
    double total = 0;
    double longest = 0;

    void Add(std::chrono::steady_clock::duration spent) {
        const double ms = std::chrono::duration<double, std::milli>(spent).count();
        total += ms;
        if (ms > longest) longest = ms;
    }
};

// One mirroring pass as the window thread lives it, timed tick by tick.
void TimePass(benchmark::State& state, TickBench& bench, TickTimes& start, TickTimes& swap) {
    auto begin = std::chrono::steady_clock::now();
    bench.Tick(kMirrorDue);
    start.Add(std::chrono::steady_clock::now() - begin);
    state.PauseTiming();
    bench.WaitMirroringPass();
    state.ResumeTiming();
    begin = std::chrono::steady_clock::now();
    bench.Tick(0);
    swap.Add(std::chrono::steady_clock::now() - begin);
}

void ReportPasses(benchmark::State& state, const TickTimes& start, const TickTimes& swap) {
    const double passes = static_cast<double>(state.iterations());
    if (passes == 0) return;
    state.counters["start_ms"] = start.total / passes;
    state.counters["start_max_ms"] = start.longest;
    state.counters["swap_ms"] = swap.total / passes;
    state.counters["swap_max_ms"] = swap.longest;
}

void BM_Tick_MirrorIdle(benchmark::State& state) {
    TickBench bench;
    std::string why;
    if (!bench.Ready(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    TickTimes start, swap;
    for (auto _ : state) TimePass(state, bench, start, swap);
    ReportPasses(state, start, swap);
}
BENCHMARK(BM_Tick_MirrorIdle)->Unit(benchmark::kMicrosecond);

void BM_Tick_MirrorCopy(benchmark::State& state) {
    TickBench bench;
    std::string why;
    if (!bench.Ready(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    TickTimes start, swap;
    for (auto _ : state) {
        state.PauseTiming();
        bench.RenewPartnerCatalogue();
        state.ResumeTiming();
        TimePass(state, bench, start, swap);
    }
    ReportPasses(state, start, swap);
    if (bench.CatalogueSize() != kMessages) state.SkipWithError("catalogue not taken over");
}
BENCHMARK(BM_Tick_MirrorCopy)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Tick_MirrorRefuse(benchmark::State& state) {
    TickBench bench;
    std::string why;
    if (!bench.Ready(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    TickTimes start, swap, pass;
    for (auto _ : state) {
        state.PauseTiming();
        bench.HugePartnerCatalogue(200ull * 1000 * 1000);
        state.ResumeTiming();
        auto begin = std::chrono::steady_clock::now();
        bench.Tick(kMirrorDue);
        start.Add(std::chrono::steady_clock::now() - begin);
        state.PauseTiming();
        begin = std::chrono::steady_clock::now();
        bench.WaitMirroringPass();
        pass.Add(std::chrono::steady_clock::now() - begin);
        state.ResumeTiming();
        begin = std::chrono::steady_clock::now();
        bench.Tick(0);
        swap.Add(std::chrono::steady_clock::now() - begin);
    }
    ReportPasses(state, start, swap);
    state.counters["pass_max_ms"] = pass.longest;
    if (bench.CatalogueSize() != kMessages) state.SkipWithError("catalogue replaced");
}
BENCHMARK(BM_Tick_MirrorRefuse)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
