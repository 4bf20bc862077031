// The "Rufprotokoll" window's view model over a page log of 1,000,000 rows (MORLEC_PAGELOG_ROWS
// sets another size) in a store on the disk of the temporary folder, read through the
// window's own connection as the program does. The store is filled once; each case then opens
// a reader and a model of its own, and the times are wall-clock times on the window thread,
// from the call to the rows being there:
//
//   PageLogWindow/open           the window opens: reader and model made, first page shown
//                                (target: 300 ms)
//   PageLogWindow/filter:<kind>  a filter set on the open window until its first page is
//                                shown: a message number, a part of the text, "nur Probleme",
//                                a day, and two of them together (target: 200 ms)
//   PageLogWindow/scroll_to_end  ShowMore, as Qt's fetchMore calls it, from the top to the
//                                last row: how long one call holds the window thread at most,
//                                how often it found no row held ahead (the one time scrolling
//                                would wait), and the worker's time for one page; then one
//                                page a frame (16 ms) for 2 s, the pace of a held-down Page
//                                Down: how often that finds nothing held (target: never)

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/figures.h"
#include "platform/fs/posixfs.h"
#include "station/pagelogview.h"
#include "store/pagelogreader.h"
#include "store/stationstore.h"
#include "tests/support/postedcalls.h"
#include "tests/support/tempfolder.h"

namespace {

using Clock = BenchClock;

// The window thread: the model's answers are queued and run by the bench's own thread.
class BenchWindow : public IPageLogWindowView {
public:
    void Post(std::function<void()> call) override { m_calls.Post(std::move(call)); }
    void BeginReset() override {}
    void EndReset() override {}
    void BeginInsert(size_t, size_t) override {}
    void EndInsert() override {}
    void StoryChanged() override {}
    void ShowFailure(const std::string& text) override { failure = text; }

    // Runs what was posted until done holds (waiting for more), at most 60 s.
    bool RunUntil(const std::function<bool()>& done) {
        return m_calls.RunUntil(done, std::chrono::seconds(60));
    }
    // Runs what was posted so far, without waiting.
    void RunPosted() { m_calls.RunPosted(); }

    std::string failure;

private:
    CPostedCalls m_calls;
};

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
int64_t g_firstAt = 0;
int64_t g_rows = 0;

// The store, filled once for every case: a storm's rows over the last 90 days, came, queued,
// sent, answer of 10,000 messages in turn; every 500th event not forwarded for want of a
// recipient (a fault), every 50th acknowledged by call id and in WinCC.
const TempFolder& FilledStore(benchmark::State& state) {
    static TempFolder* folder = nullptr;
    if (folder) return *folder;
    folder = new TempFolder("morlec-bench-pagelog-window");
    const char* size = std::getenv("MORLEC_PAGELOG_ROWS");
    const int64_t total = size ? std::max<int64_t>(10000, std::atoll(size)) : 1000000;
    CPosixFs files;
    std::unique_ptr<CStationStore> store;
    const StoreOpenResult opened = CStationStore::Open(files, folder->File("morlec.db"), "", store);
    if (!opened.usable) {
        state.SkipWithError(opened.text.c_str());
        return *folder;
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const int64_t span = 90 * kDayMs;
    const int64_t stepMs = std::max<int64_t>(1, span / total);
    g_firstAt = now - span;
    std::vector<PageLogEntry> rows;
    int64_t n = 0;
    for (int64_t event = 0; n < total; ++event) {
        const int64_t number = event % 10000 + 1;
        auto add = [&](PageStep step) {
            PageLogEntry row;
            row.at = g_firstAt + n * stepMs;
            row.step = step;
            row.project = "Kl\xE4ranlage";
            row.messageNumber = step == PageStep::kCallSigned ? 0 : number;
            row.messageClass = "Alarm";
            if (step != PageStep::kCallSigned)
                row.text = "Anlage " + std::to_string(number) + ": St\xF6rung der Pumpe";
            row.recipient = "Schulz";
            row.callId = "SRV:" + std::to_string(number);
            if (step == PageStep::kNotForwarded) row.reason = NotForwardedReason::kNoRecipient;
            if (step == PageStep::kAnswer) row.detail = "OK";
            rows.push_back(std::move(row));
            ++n;
        };
        add(PageStep::kCame);
        if (event % 500 == 0) {
            add(PageStep::kNotForwarded);
        } else {
            add(PageStep::kQueued);
            add(PageStep::kSent);
            add(PageStep::kAnswer);
        }
        if (event % 50 == 0) {
            add(PageStep::kCallSigned);
            add(PageStep::kAckDone);
        }
        if (rows.size() >= 2000 || n >= total) {
            if (!store->Write(rows).ok) {
                state.SkipWithError("write failed");
                return *folder;
            }
            rows.clear();
        }
    }
    g_rows = n;
    return *folder;
}

struct OpenWindow {
    std::unique_ptr<CPageLogReader> reader;
    BenchWindow window;
    std::unique_ptr<CPageLogView> model;
};

// Opens reader and model and waits for the first page; false when it could not.
bool Open(const TempFolder& folder, OpenWindow& open, benchmark::State& state) {
    std::string why;
    if (!CPageLogReader::Open(folder.File("morlec.db"), open.reader, why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    open.model = std::make_unique<CPageLogView>(open.window, *open.reader);
    open.model->Open();
    if (!open.window.RunUntil([&] { return open.model->IsLoaded(); })) {
        state.SkipWithError("no first page");
        return false;
    }
    return true;
}

void BM_PageLogWindowOpen(benchmark::State& state) {
    const TempFolder& folder = FilledStore(state);
    std::vector<double> took;
    for (auto _ : state) {
        OpenWindow open;
        const auto start = Clock::now();
        if (!Open(folder, open, state)) return;
        const double ms = BenchMs(Clock::now() - start);
        took.push_back(ms);
        state.SetIterationTime(ms / 1000);
        open.model->Close();
    }
    state.counters["rows"] = static_cast<double>(g_rows);
    state.counters["open_max_ms"] = BenchPercentile(took, 1.0);
}
BENCHMARK(BM_PageLogWindowOpen)
    ->Name("PageLogWindow/open")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

enum FilterKind { kNumber, kText, kFaults, kDay, kFaultsText, kNumberDay };

PageLogFilter FilterOf(int kind) {
    PageLogFilter filter;
    switch (kind) {
        case kNumber:
            filter.messageOrText = "4711";
            break;
        case kText:
            filter.messageOrText = "Anlage 4711:";
            break;
        case kFaults:
            filter.faultsOnly = true;
            break;
        case kDay:
            filter.fromAt = g_firstAt + 45 * kDayMs;
            filter.toAt = g_firstAt + 46 * kDayMs;
            break;
        case kFaultsText:
            filter.faultsOnly = true;
            filter.messageOrText = "Anlage 1:";
            break;
        case kNumberDay:
            filter.messageOrText = "4711";
            filter.fromAt = g_firstAt + 45 * kDayMs;
            filter.toAt = g_firstAt + 46 * kDayMs;
            break;
    }
    return filter;
}

void BM_PageLogWindowFilter(benchmark::State& state) {
    const TempFolder& folder = FilledStore(state);
    OpenWindow open;
    if (!Open(folder, open, state)) return;
    std::vector<double> took;
    size_t shown = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        open.model->SetFilter(FilterOf(static_cast<int>(state.range(0))));
        if (!open.window.RunUntil([&] { return open.model->IsLoaded(); })) {
            state.SkipWithError("no first page");
            return;
        }
        const double ms = BenchMs(Clock::now() - start);
        took.push_back(ms);
        state.SetIterationTime(ms / 1000);
        shown = open.model->RowCount();
        // Back to the unfiltered list, outside the time, as an operator goes between filters.
        state.PauseTiming();
        open.model->SetFilter(PageLogFilter{});
        open.window.RunUntil([&] { return open.model->IsLoaded(); });
        state.ResumeTiming();
    }
    state.counters["first_page_rows"] = static_cast<double>(shown);
    state.counters["filter_max_ms"] = BenchPercentile(took, 1.0);
    open.model->Close();
}
BENCHMARK(BM_PageLogWindowFilter)
    ->Name("PageLogWindow/filter")
    ->ArgName("kind")
    ->Arg(kNumber)
    ->Arg(kText)
    ->Arg(kFaults)
    ->Arg(kDay)
    ->Arg(kFaultsText)
    ->Arg(kNumberDay)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PageLogWindowScrollToEnd(benchmark::State& state) {
    const TempFolder& folder = FilledStore(state);
    for (auto _ : state) {
        OpenWindow open;
        if (!Open(folder, open, state)) return;
        CPageLogView& model = *open.model;
        // As fast as the worker answers: every call, and every time it found nothing held.
        std::vector<double> callUs;
        size_t dry = 0;
        const auto start = Clock::now();
        while (model.CanShowMore()) {
            open.window.RunPosted();
            const size_t before = model.RowCount();
            const auto asked = Clock::now();
            model.ShowMore();
            callUs.push_back(BenchMs(Clock::now() - asked) * 1000);
            if (model.RowCount() == before) {
                ++dry;
                open.window.RunUntil(
                    [&] { return model.RowCount() > before || !model.CanShowMore(); });
            }
        }
        const double totalMs = BenchMs(Clock::now() - start);
        state.SetIterationTime(totalMs / 1000);
        state.counters["rows_shown"] = static_cast<double>(model.RowCount());
        state.counters["show_more_calls"] = static_cast<double>(callUs.size());
        state.counters["show_more_p99_us"] = BenchPercentile(callUs, 0.99);
        state.counters["show_more_max_us"] = BenchPercentile(callUs, 1.0);
        state.counters["dry_calls_flat_out"] = static_cast<double>(dry);
        state.counters["scroll_to_end_s"] = totalMs / 1000;

        // The worker's time for one page, down the whole log.
        std::vector<double> pageMs;
        PageLogQuery query;
        query.limit = CPageLogView::kPageRows;
        std::vector<PageLogEntry> page;
        do {
            const auto asked = Clock::now();
            (void)open.reader->Query(query, page);
            pageMs.push_back(BenchMs(Clock::now() - asked));
            if (!page.empty()) query.beforeId = page.back().id;
        } while (page.size() == static_cast<size_t>(query.limit));
        state.counters["page_query_p50_ms"] = BenchPercentile(pageMs, 0.5);
        state.counters["page_query_p99_ms"] = BenchPercentile(pageMs, 0.99);
        state.counters["page_query_max_ms"] = BenchPercentile(pageMs, 1.0);
        model.Close();

        // One page a frame, from the top of a fresh window.
        OpenWindow paced;
        if (!Open(folder, paced, state)) return;
        size_t pacedDry = 0;
        size_t frames = 0;
        const auto end = Clock::now() + std::chrono::seconds(2);
        auto frame = Clock::now();
        while (Clock::now() < end && paced.model->CanShowMore()) {
            paced.window.RunPosted();
            const size_t before = paced.model->RowCount();
            paced.model->ShowMore();
            if (paced.model->RowCount() == before) ++pacedDry;
            ++frames;
            frame += std::chrono::milliseconds(16);
            while (Clock::now() < frame) {
                paced.window.RunPosted();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        state.counters["paced_frames"] = static_cast<double>(frames);
        state.counters["paced_dry_frames"] = static_cast<double>(pacedDry);
        paced.model->Close();
    }
}
BENCHMARK(BM_PageLogWindowScrollToEnd)
    ->Name("PageLogWindow/scroll_to_end")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
