// The selection dialogs' models with a catalogue of 100,000 messages: refilling the
// preselection with three active filters against the bare matcher on the same texts, opening
// each dialog, "alle", the sorts, and the heap an open model takes beside the catalogue's own.

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/profile.h"
#include "tests/support/systemfiles.h"
#include "config/settings.h"
#include "platform/process/programpath.h"
#include "platform/regexp/regexp.h"
#include "station/assignmodel.h"
#include "station/preselectmodel.h"
#include "station/wildcard.h"
#include "tests/support/tempfolder.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kClasses = 16;

// Three active filters. Numbers run from 100000: the number filter passes about half, the
// text filter the rest of those, so both matchers see every record.
const std::string kFilterNumber = "1*5*";
const std::string kFilterText = "*Pumpe*Motor*";
const std::string kFilterClass = "St\xF6rung 1";

// A folder of its own for the program path, removed again when the process ends.
void UseProgramFolder() {
    static const TempFolder folder("bench-models");
    [[maybe_unused]] static const bool pointed = [] {
        if (!folder.Valid()) std::abort();
        PlatformSetProgramPathForTest(folder.Path() + "/morlec");
        return true;
    }();
}

// The filters of the last opening, as the profile holds them.
void StoreFilters() {
    UseProgramFolder();
    CMorlecSettings settings{TestSystemFiles()};
    settings.WriteFilters(kFilterNumber, kFilterText);
    settings.WriteFilterClass(kFilterClass);
}

std::string ClassName(int number) {
    return "St\xF6rung " + std::to_string(number);
}

const CWinCCClassArray& Classes() {
    static const CWinCCClassArray classes = [] {
        CWinCCClassArray list;
        for (int i = 1; i <= kClasses; ++i) {
            CWinCCClass cls;
            cls.m_nNumber = static_cast<uint32_t>(i);
            cls.m_strName = ClassName(i);
            list.Add(cls);
        }
        return list;
    }();
    return classes;
}

// Texts of typical length; a third of the messages selected, a quarter with a text of its
// own. Most messages are of class 1, so the class filter lets most of them through.
CWinCCAlarmArray MakeCatalogue() {
    CWinCCAlarmArray alarms;
    for (int i = 0; i < kRecords; ++i) {
        CWinCCAlarm alarm;
        alarm.SetNumber(100000 + i);
        alarm.m_wClass = static_cast<uint16_t>(i % 8 ? 1 : 1 + i % kClasses);
        alarm.m_bActive = i % 3 == 0;
        alarm.m_strTarget = i % 2 ? "Meier;Schulz" : "Bereitschaft";
        alarm.m_strText = "Linie 4 Pumpe " + std::to_string(i) + " Motorschutz ausgeloest";
        alarm.m_strSendText = i % 4 ? "" : "Pumpe ausgefallen";
        alarm.m_nPrio = 5;
        alarms.Add(alarm);
    }
    return alarms;
}

const CWinCCAlarmArray& Catalogue() {
    static const CWinCCAlarmArray alarms = MakeCatalogue();
    return alarms;
}

const CStringArray& Targets() {
    static const CStringArray targets = [] {
        CStringArray names;
        for (int i = 0; i < 200; ++i) names.push_back("Empf\xE4nger " + std::to_string(i));
        return names;
    }();
    return targets;
}

// An opened preselection over its own copy of the catalogue, with the three filters.
struct OpenPreselect {
    OpenPreselect() : alarms(Catalogue()), model(Classes(), alarms, filters) {
        StoreFilters();
        model.Open();
    }
    CWinCCAlarmArray alarms;
    CMorlecSettings settings{TestSystemFiles()};
    CSettingsFilterStore filters{settings};
    CPreselectModel model;
};

// The bare matcher on the texts a refill matches: each record's number text, text and
// class name against the three filters' expressions.
void BM_BareMatcher(benchmark::State& state) {
    const CWinCCAlarmArray& alarms = Catalogue();
    std::vector<std::string> numbers, classes;
    for (int i = 0; i < alarms.GetSize(); ++i) {
        numbers.push_back(std::to_string(alarms[i].GetNumber()));
        classes.push_back(Classes().GetName(alarms[i].m_wClass));
    }
    CRegExp selNumber, selText, selClass;
    selNumber.Compile(WildcardToExpression(kFilterNumber));
    selText.Compile(WildcardToExpression(kFilterText));
    selClass.Compile(WildcardToExpression(kFilterClass));
    int listed = 0;
    for (auto _ : state) {
        listed = 0;
        for (int i = 0; i < alarms.GetSize(); ++i) {
            bool number = selNumber.Search(numbers[static_cast<size_t>(i)]);
            bool text = selText.Search(alarms[i].m_strText);
            bool cls = selClass.Search(classes[static_cast<size_t>(i)]);
            listed += number && text && cls;
        }
        benchmark::DoNotOptimize(listed);
    }
    state.counters["rows"] = listed;
}
BENCHMARK(BM_BareMatcher)->Unit(benchmark::kMillisecond);

// A refill alone, as the switch "Nur ausgewählte Meldungen" makes it: the same three
// filters, the rows listed and sorted, the count line.
void BM_PreselectFill(benchmark::State& state) {
    OpenPreselect open;
    for (auto _ : state) open.model.SetOnlySelected(false);
    state.counters["rows"] = open.model.GetRowCount();
}
BENCHMARK(BM_PreselectFill)->Unit(benchmark::kMillisecond);

// Apply: the refill with the two filter keys written to the profile.
void BM_PreselectApply(benchmark::State& state) {
    OpenPreselect open;
    for (auto _ : state) open.model.Apply(kFilterNumber, kFilterText);
    state.counters["rows"] = open.model.GetRowCount();
}
BENCHMARK(BM_PreselectApply)->Unit(benchmark::kMillisecond);

// Opening: the working copy, the profile read, the class box and the first refill.
void BM_PreselectOpen(benchmark::State& state) {
    StoreFilters();
    CWinCCAlarmArray alarms;
    CMorlecSettings settings{TestSystemFiles()};
    CSettingsFilterStore filters(settings);
    std::optional<CPreselectModel> model;
    for (auto _ : state) {
        // The previous model ends and the caller's copy is made outside the measurement.
        state.PauseTiming();
        model.reset();
        alarms = Catalogue();
        state.ResumeTiming();
        model.emplace(Classes(), alarms, filters);
        model->Open();
    }
    state.counters["rows"] = model->GetRowCount();
}
BENCHMARK(BM_PreselectOpen)->Unit(benchmark::kMillisecond);

// "alle" with every record shown.
void BM_PreselectCheckAll(benchmark::State& state) {
    OpenPreselect open;
    open.model.Apply("*", "*");
    open.model.SelectClass(0);
    for (auto _ : state) {
        open.model.CheckAll();
        state.PauseTiming();
        open.model.CheckNone();
        state.ResumeTiming();
    }
    state.counters["rows"] = open.model.GetRowCount();
}
BENCHMARK(BM_PreselectCheckAll)->Unit(benchmark::kMillisecond);

// A click on the heading given, with every record shown and sorted by number before.
void BM_PreselectSort(benchmark::State& state) {
    OpenPreselect open;
    open.model.Apply("*", "*");
    open.model.SelectClass(0);
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        open.model.Sort(column);
        state.PauseTiming();
        open.model.Sort(CPreselectModel::kColNumber);
        state.ResumeTiming();
    }
    state.counters["rows"] = open.model.GetRowCount();
}
BENCHMARK(BM_PreselectSort)
    ->Arg(CPreselectModel::kColText)
    ->Arg(CPreselectModel::kColClass)
    ->Unit(benchmark::kMillisecond);

// Opening the assignment: the working copy and the rows of the selected messages.
void BM_AssignOpen(benchmark::State& state) {
    CWinCCAlarmArray alarms;
    std::optional<CAssignModel> model;
    for (auto _ : state) {
        state.PauseTiming();
        model.reset();
        alarms = Catalogue();
        state.ResumeTiming();
        model.emplace(alarms, Targets());
    }
    state.counters["rows"] = model->GetRowCount();
}
BENCHMARK(BM_AssignOpen)->Unit(benchmark::kMillisecond);

// A click on the heading given; the rows start in the order of the number texts.
void BM_AssignSort(benchmark::State& state) {
    CWinCCAlarmArray alarms = Catalogue();
    CAssignModel model(alarms, Targets());
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        model.Sort(column);
        state.PauseTiming();
        model.Sort(CAssignModel::kColNumber);
        state.ResumeTiming();
    }
    state.counters["rows"] = model.GetRowCount();
}
BENCHMARK(BM_AssignSort)
    ->Arg(CAssignModel::kColText)
    ->Arg(CAssignModel::kColSendText)
    ->Unit(benchmark::kMillisecond);

// Heap in use, measured with mallinfo2 around making the object.
template <typename Make>
size_t HeapOf(Make make) {
    ::malloc_trim(0);
    size_t before = ::mallinfo2().uordblks;
    auto object = make();
    size_t bytes = ::mallinfo2().uordblks - before;
    benchmark::DoNotOptimize(object.get());
    return bytes;
}

// An open model's heap (its working copy included) against the catalogue's own.
void BM_ModelMemory(benchmark::State& state) {
    StoreFilters();
    size_t catalogue = 0, preselect = 0, assign = 0;
    CWinCCAlarmArray alarms = Catalogue();
    CMorlecSettings settings{TestSystemFiles()};
    CSettingsFilterStore filters(settings);
    for (auto _ : state) {
        catalogue = HeapOf([] { return std::make_unique<CWinCCAlarmArray>(Catalogue()); });
        preselect = HeapOf([&] {
            auto model = std::make_unique<CPreselectModel>(Classes(), alarms, filters);
            model->Open();
            return model;
        });
        assign = HeapOf([&] { return std::make_unique<CAssignModel>(alarms, Targets()); });
    }
    state.counters["catalogue_bytes"] = static_cast<double>(catalogue);
    state.counters["preselect_bytes"] = static_cast<double>(preselect);
    state.counters["assign_bytes"] = static_cast<double>(assign);
    state.counters["preselect_ratio"] = static_cast<double>(preselect) / catalogue;
    state.counters["assign_ratio"] = static_cast<double>(assign) / catalogue;
}
BENCHMARK(BM_ModelMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
