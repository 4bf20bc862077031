/*
 * Keeps a list of log rows in step with filter, scrolling and polling by handing queries to the
 * worker and taking their answers back through Post. Each row query carries the generation current
 * when it was asked, and an answer of an older one is dropped, so SetFilter can start over without
 * waiting. The worker's lambdas take copies and touch only the source, Post and the atomic
 * generation; rows and flags change on the window thread alone, without a lock.
 */
#include "station/pagelogview.h"

#include <algorithm>
#include <memory>

#include "lib/utils/atomicfile.h"

CPageLogView::CPageLogView(IPageLogWindowView& view, IPageLogSource& source)
    : m_view(view), m_source(source) {}

CPageLogView::~CPageLogView() {
    Close();
}

void CPageLogView::Open() {
    if (m_bOpen) return;
    m_bOpen = true;
    m_worker.Start();
    SetFilter(m_filter);
}

// Clearing m_bOpen first makes answers already posted return at once when they run. The join then
// ensures that no job still uses this object or the source afterwards.
void CPageLogView::Close() {
    m_bOpen = false;
    m_worker.Stop();
    m_worker.Join();
}

void CPageLogView::SetFilter(const PageLogFilter& filter) {
    m_filter = filter;
    const uint64_t generation = ++m_generation;
    m_view.BeginReset();
    m_rows.clear();
    m_shown = 0;
    m_bLoaded = false;
    m_bMore = false;
    // The answers that would clear these flags are now of an old generation and return before
    // doing so; left set, the flags would block AskOlder and Poll for the new filter.
    m_bFetching = false;
    m_bPolling = false;
    m_bWantMore = false;
    m_view.EndReset();
    if (!m_bOpen) return;
    // The first page comes with the pages held ahead, so the first step of scrolling
    // answers from memory too.
    const PageLogQuery query = PageLogQueryOf(filter, kPageRows * (1 + kPagesAhead));
    m_worker.Run([this, generation, query] {
        if (generation != m_generation) return;
        std::vector<PageLogEntry> rows;
        const StoreResult result = m_source.Query(query, rows);
        m_view.Post([this, generation, rows, result] { OnFirstPage(generation, rows, result); });
    });
}

std::vector<PageLogEntry> CPageLogView::ShownRows() const {
    return {m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(m_shown)};
}

void CPageLogView::ShowHeld(size_t count) {
    count = std::min(count, m_rows.size() - m_shown);
    if (count == 0) return;
    m_view.BeginInsert(m_shown, count);
    m_shown += count;
    m_view.EndInsert();
}

void CPageLogView::ShowMore() {
    if (m_rows.size() > m_shown) {
        ShowHeld(kPageRows);
    } else if (m_bMore) {
        m_bWantMore = true;
    }
    if (WantsAhead()) AskOlder();
}

bool CPageLogView::WantsAhead() const {
    // With 200 rows a page this holds below 400 rows ahead: after a first answer of 600 with 200
    // shown, one step of scrolling leaves 200 ahead, so a page is asked for.
    return m_rows.size() - m_shown < static_cast<size_t>(kPageRows * kPagesAhead);
}

void CPageLogView::AskOlder() {
    if (!m_bOpen || !m_bLoaded || m_bFetching || !m_bMore || m_rows.empty()) return;
    m_bFetching = true;
    const uint64_t generation = m_generation;
    PageLogQuery query = PageLogQueryOf(m_filter, kPageRows);
    // Continues by id below the oldest row held, not by an offset, so rows added on top meanwhile
    // shift nothing.
    query.beforeId = m_rows.back().id;
    m_worker.Run([this, generation, query] {
        if (generation != m_generation) return;
        std::vector<PageLogEntry> rows;
        const StoreResult result = m_source.Query(query, rows);
        m_view.Post([this, generation, rows, result] { OnOlderPage(generation, rows, result); });
    });
}

void CPageLogView::Poll() {
    if (!m_bOpen || !m_bLoaded || m_bPolling) return;
    m_bPolling = true;
    const uint64_t generation = m_generation;
    const int64_t top = m_rows.empty() ? 0 : m_rows.front().id;
    const PageLogQuery first = PageLogQueryOf(m_filter, kPageRows);
    m_worker.Run([this, generation, first, top] {
        if (generation != m_generation) return;
        // Down from the newest row until the newest one held: the rows between are new.
        std::vector<PageLogEntry> fresh;
        std::vector<PageLogEntry> page;
        PageLogQuery query = first;
        StoreResult result;
        bool complete = false;
        // With top at 100 and new ids 101 to 350, the first page gives 350 to 151 and the second
        // 150 to 101, then stops at 100. A page shorter than the limit also ends it, as no older
        // rows are left; 20 full pages without reaching top leave complete false.
        for (int n = 0; n < kPollPages && !complete; ++n) {
            result = m_source.Query(query, page);
            if (!result.ok) break;
            for (PageLogEntry& row : page) {
                if (row.id <= top) {
                    complete = true;
                    break;
                }
                fresh.push_back(std::move(row));
            }
            if (page.size() < static_cast<size_t>(query.limit)) complete = true;
            if (!page.empty()) query.beforeId = page.back().id;
        }
        m_view.Post([this, generation, fresh, complete, result] {
            OnNewRows(generation, fresh, complete, result);
        });
    });
}

void CPageLogView::AskStory(size_t index) {
    if (!m_bOpen || index >= m_shown) return;
    // Stories have a counter of their own, so a change of filter does not drop one, and only the
    // answer to the latest request is taken.
    const uint64_t asked = ++m_storyAsked;
    m_bStoryAsked = true;
    const PageLogEntry row = m_rows[index];
    m_worker.Run([this, asked, row] {
        std::vector<PageLogEntry> story;
        const StoreResult result = m_source.Story(row, story);
        m_view.Post([this, asked, story, result] { OnStory(asked, story, result); });
    });
}

void CPageLogView::OnFirstPage(uint64_t generation, const std::vector<PageLogEntry>& rows,
                               const StoreResult& result) {
    if (generation != m_generation || !m_bOpen) return;
    SayResult(result);
    m_view.BeginReset();
    m_rows = rows;
    m_shown = std::min(m_rows.size(), static_cast<size_t>(kPageRows));
    m_bLoaded = true;
    m_bMore = result.ok && rows.size() == static_cast<size_t>(kPageRows * (1 + kPagesAhead));
    m_view.EndReset();
    if (WantsAhead()) AskOlder();
}

void CPageLogView::OnOlderPage(uint64_t generation, const std::vector<PageLogEntry>& rows,
                               const StoreResult& result) {
    if (generation != m_generation || !m_bOpen) return;
    SayResult(result);
    m_bFetching = false;
    m_bMore = result.ok && rows.size() == static_cast<size_t>(kPageRows);
    // These rows lie beyond m_shown, so the window is told nothing until ShowHeld reveals them.
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    if (m_bWantMore) {
        m_bWantMore = false;
        ShowHeld(kPageRows);
    }
    if (WantsAhead()) AskOlder();
}

void CPageLogView::OnNewRows(uint64_t generation, const std::vector<PageLogEntry>& rows,
                             bool complete, const StoreResult& result) {
    if (generation != m_generation || !m_bOpen) return;
    m_bPolling = false;
    SayResult(result);
    // Rows read before the failure are dropped, since a gap could remain below them; the newest
    // row held is unchanged, so the next poll reads them again.
    if (!result.ok) return;
    // More came than one poll reads: the list starts again from the newest row.
    if (!complete) {
        SetFilter(m_filter);
        return;
    }
    if (rows.empty()) return;
    m_view.BeginInsert(0, rows.size());
    m_rows.insert(m_rows.begin(), rows.begin(), rows.end());
    // Grows by the same number, so the rows shown before stay shown and the number held ahead does
    // not change.
    m_shown += rows.size();
    m_view.EndInsert();
}

void CPageLogView::OnStory(uint64_t asked, const std::vector<PageLogEntry>& rows,
                           const StoreResult& result) {
    if (asked != m_storyAsked || !m_bOpen) return;
    m_bStoryAsked = false;
    SayResult(result);
    m_story = rows;
    m_view.StoryChanged();
}

void CPageLogView::SayResult(const StoreResult& result) {
    const std::string failure = result.ok ? std::string() : result.text;
    if (failure == m_failure) return;
    m_failure = failure;
    m_view.ShowFailure(failure);
}

bool CPageLogView::ExportCsv(IFsBackend& files, const std::string& path,
                             const PageLogCsvOptions& options, std::string& why) const {
    CUtilsAtomicFile file(files, path);
    if (file.Write(PageLogCsv(ShownRows(), options)) && file.Commit()) return true;
    why = file.Reason();
    return false;
}
