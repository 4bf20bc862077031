// The two selection dialogs with 100,000 messages, on the offscreen platform: opening each
// (made, shown, laid out and painted), "alle" in the preselection, a sort by each heading,
// and the memory an open dialog takes against the catalogue's own. The preselection opens
// with three filters from the profile that every message is matched against: number "??*",
// text "*e*" and class "Alarm", the class of every message here. The assignment lists every
// message, all of them selected for forwarding.

#include <malloc.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include "config/profile.h"
#include "tests/support/systemfiles.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "tests/gui/guitestbase.h"
#include "tests/support/plantcatalogue.h"
#include "tests/support/tempfolder.h"

namespace {

constexpr int kMessages = 100000;

// The catalogue, the class list, the recipients and a profile with the three filters,
// made once for every benchmark.
struct Plant {
    Plant() : folder("bench-dialogs"), settings(TestSystemFiles(), folder.Path() + "/morlec.cfg") {
        if (!folder.Valid()) std::abort();
        classes = MakePlantClasses();
        alarms = MakePlantCatalogue(kMessages);
        for (int i = 0; i < alarms.GetSize(); ++i) {
            alarms[i].m_wClass = 1;
            alarms[i].m_bActive = 1;
        }
        targets = MakePlantRecipients();
        CProfile profile(TestSystemFiles(), settings.GetConfigFile());
        if (!profile.WriteString("Preselect", "FilterNumber", "??*") ||
            !profile.WriteString("Preselect", "FilterText", "*e*") ||
            !profile.WriteString("Preselect", "FilterClass", "Alarm"))
            std::abort();
    }
    TempFolder folder;
    CMorlecSettings settings{TestSystemFiles()};
    CSettingsFilterStore filters{settings};
    CWinCCClassArray classes;
    CWinCCAlarmArray alarms;
    CStringArray targets;
};

Plant& ThePlant() {
    static Plant plant;
    return plant;
}

// Bytes the allocator hands out at present, in its arenas and in mapped blocks.
size_t AllocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Times the measured part of each iteration: its wall time becomes the iteration's time,
// and the processor time of the thread is reported beside it as "cpu_ms", which a machine
// busy with other work inflates far less than the wall time.
class RegionTimer {
public:
    void Start() {
        m_wall = std::chrono::steady_clock::now();
        m_cpu = ThreadCpuSeconds();
    }
    void Stop(benchmark::State& state) {
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count());
        m_cpuTotal += ThreadCpuSeconds() - m_cpu;
    }
    void Report(benchmark::State& state) const {
        state.counters["cpu_ms"] =
            benchmark::Counter(m_cpuTotal * 1000, benchmark::Counter::kAvgIterations);
    }

private:
    static double ThreadCpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    std::chrono::steady_clock::time_point m_wall;
    double m_cpu = 0;
    double m_cpuTotal = 0;
};

// Shows dialog and lets the event loop lay it out and paint it, as an operator sees it.
void ShowPainted(QDialog* dialog) {
    dialog->show();
    QApplication::processEvents();
}

QTreeView* ListOf(QDialog* dialog) {
    return FindControl<QTreeView>(dialog, 1021);
}

void ClickHeading(QDialog* dialog, int column) {
    QHeaderView* header = ListOf(dialog)->header();
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QApplication::processEvents();
}

std::unique_ptr<CPreselectDlg> OpenPreselect() {
    Plant& plant = ThePlant();
    auto dialog = std::make_unique<CPreselectDlg>(plant.classes, plant.alarms, plant.filters);
    ShowPainted(dialog.get());
    return dialog;
}

std::unique_ptr<CAssignTargetsDlg> OpenAssign() {
    Plant& plant = ThePlant();
    auto dialog = std::make_unique<CAssignTargetsDlg>(plant.classes, plant.alarms, plant.targets);
    ShowPainted(dialog.get());
    return dialog;
}

void BM_PreselectOpen(benchmark::State& state) {
    // The first dialog also makes the fonts, the style and the platform's first window.
    OpenPreselect();
    int rows = 0;
    RegionTimer timer;
    for (auto _ : state) {
        timer.Start();
        std::unique_ptr<CPreselectDlg> dialog = OpenPreselect();
        timer.Stop(state);
        rows = ListOf(dialog.get())->model()->rowCount();
    }
    timer.Report(state);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PreselectOpen)->MinTime(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PreselectAlle(benchmark::State& state) {
    std::unique_ptr<CPreselectDlg> dialog = OpenPreselect();
    auto* all = FindControl<QPushButton>(dialog.get(), 1028);
    auto* none = FindControl<QPushButton>(dialog.get(), 1030);
    RegionTimer timer;
    for (auto _ : state) {
        none->click();
        QApplication::processEvents();
        timer.Start();
        all->click();
        QApplication::processEvents();
        timer.Stop(state);
    }
    timer.Report(state);
    state.counters["rows"] = ListOf(dialog.get())->model()->rowCount();
}
BENCHMARK(BM_PreselectAlle)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg: the heading clicked (0 "Nummer", 1 "Text", 2 "Klasse"); each iteration comes from
// another column, as a click on the sort column itself does nothing.
void BM_PreselectSort(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    std::unique_ptr<CPreselectDlg> dialog = OpenPreselect();
    RegionTimer timer;
    for (auto _ : state) {
        ClickHeading(dialog.get(), column == 1 ? 0 : 1);
        timer.Start();
        ClickHeading(dialog.get(), column);
        timer.Stop(state);
    }
    timer.Report(state);
    state.counters["rows"] = ListOf(dialog.get())->model()->rowCount();
}
BENCHMARK(BM_PreselectSort)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AssignOpen(benchmark::State& state) {
    OpenAssign();
    int rows = 0;
    RegionTimer timer;
    for (auto _ : state) {
        timer.Start();
        std::unique_ptr<CAssignTargetsDlg> dialog = OpenAssign();
        timer.Stop(state);
        rows = ListOf(dialog.get())->model()->rowCount();
    }
    timer.Report(state);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_AssignOpen)->MinTime(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg: the heading clicked (0 to 3); every click sorts, the first from the start's order.
void BM_AssignSort(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    std::unique_ptr<CAssignTargetsDlg> dialog = OpenAssign();
    RegionTimer timer;
    for (auto _ : state) {
        ClickHeading(dialog.get(), column == 1 ? 0 : 1);
        timer.Start();
        ClickHeading(dialog.get(), column);
        timer.Stop(state);
    }
    timer.Report(state);
}
BENCHMARK(BM_AssignSort)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The memory of an open dialog against that of the catalogue it copies: the catalogue's
// own is what a copy of it takes.
template <class Open>
void MeasureMemory(benchmark::State& state, Open open) {
    ThePlant();
    // Fonts, style and the platform's first window are made by the first dialog only.
    open();
    for (auto _ : state) {
        const size_t beforeCopy = AllocatedBytes();
        auto copy = std::make_unique<CWinCCAlarmArray>(ThePlant().alarms);
        const size_t catalogue = AllocatedBytes() - beforeCopy;
        copy.reset();
        const size_t beforeDialog = AllocatedBytes();
        auto dialog = open();
        const size_t opened = AllocatedBytes() - beforeDialog;
        state.counters["catalogue_MB"] = static_cast<double>(catalogue) / 1e6;
        state.counters["dialog_MB"] = static_cast<double>(opened) / 1e6;
        state.counters["ratio"] = static_cast<double>(opened) / static_cast<double>(catalogue);
    }
}

void BM_PreselectMemory(benchmark::State& state) {
    MeasureMemory(state, OpenPreselect);
}
BENCHMARK(BM_PreselectMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AssignMemory(benchmark::State& state) {
    MeasureMemory(state, OpenAssign);
}
BENCHMARK(BM_AssignMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    UseOffscreenPlatformByDefault();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
