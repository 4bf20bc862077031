#pragma once

// The page log view model: what the "Rufprotokoll" window shows, newest first, through the
// filters, in pages. Its queries run on a worker of its own, never on the window thread;
// their answers come back through the view's Post. The rows it holds run one page ahead of
// the rows it shows, so that showing more (scrolling) answers from memory and the next page
// is asked for meanwhile. While it is open, Poll brings the rows written since on top.
//
// Thread: the window thread for every call; the source is used on the worker only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "station/pagelogcsv.h"
#include "station/pagelogfilter.h"
#include "station/pagelogwindowview.h"
#include "station/pagelogworker.h"
#include "store/pagelogsource.h"

class IFsBackend;

class CPageLogView {
public:
    // Rows of one query, and rows shown at one step of scrolling.
    static constexpr int kPageRows = 200;
    // Pages held ahead of the rows shown: two, so that two steps of scrolling in one frame
    // (a dragged scroll bar) still answer from memory.
    static constexpr int kPagesAhead = 2;
    // Pages of new rows one Poll takes at most; beyond, the list is read again from the top.
    static constexpr int kPollPages = 20;

    // view and source must outlive the model.
    CPageLogView(IPageLogWindowView& view, IPageLogSource& source);
    // Closes.
    ~CPageLogView();
    CPageLogView(const CPageLogView&) = delete;
    CPageLogView& operator=(const CPageLogView&) = delete;

    // Starts the worker and asks for the newest page without a filter.
    void Open();
    // Stops the worker and waits for the query in hand; answers still on their way are
    // dropped. Before the view goes.
    void Close();

    // A new filter: the rows go, and its first page is asked for.
    void SetFilter(const PageLogFilter& filter);
    const PageLogFilter& Filter() const { return m_filter; }

    // The rows shown, newest first.
    size_t RowCount() const { return m_shown; }
    const PageLogEntry& Row(size_t index) const { return m_rows[index]; }
    std::vector<PageLogEntry> ShownRows() const;
    // Whether the log holds more rows of the filter than are shown.
    bool CanShowMore() const { return m_rows.size() > m_shown || m_bMore; }
    // Shows up to kPageRows more rows from those held, and asks for the next page when fewer
    // than kPagesAhead pages are held ahead; rows that come later are shown when they arrive.
    void ShowMore();
    // The first page of the filter has come (also when it was empty).
    bool IsLoaded() const { return m_bLoaded; }
    // A query is on its way.
    bool IsBusy() const { return !m_bLoaded || m_bFetching || m_bPolling || m_bStoryAsked; }

    // Asks for the rows written since the newest one held; they come in on top.
    void Poll();

    // Asks for the story of the shown row index (StoryChanged says when it is there).
    void AskStory(size_t index);
    // The story asked for last, oldest first; empty before.
    const std::vector<PageLogEntry>& Story() const { return m_story; }

    // Writes the rows shown as CSV to path (files: the backend that writes it), replacing a
    // file there as a whole. False with why when it could not be written.
    bool ExportCsv(IFsBackend& files, const std::string& path, const PageLogCsvOptions& options,
                   std::string& why) const;

private:
    void AskOlder();
    // Fewer rows are held ahead of those shown than kPagesAhead pages.
    bool WantsAhead() const;
    // The answers, on the window thread; generation tells an answer of an old filter.
    void OnFirstPage(uint64_t generation, const std::vector<PageLogEntry>& rows,
                     const StoreResult& result);
    void OnOlderPage(uint64_t generation, const std::vector<PageLogEntry>& rows,
                     const StoreResult& result);
    void OnNewRows(uint64_t generation, const std::vector<PageLogEntry>& rows, bool complete,
                   const StoreResult& result);
    void OnStory(uint64_t asked, const std::vector<PageLogEntry>& rows, const StoreResult& result);
    // Appends rows held ahead to the rows shown, at most count.
    void ShowHeld(size_t count);
    void SayResult(const StoreResult& result);

    IPageLogWindowView& m_view;
    IPageLogSource& m_source;
    CPageLogWorker m_worker;
    bool m_bOpen = false;

    PageLogFilter m_filter;
    // The filter's generation; the worker skips a query of an older one.
    std::atomic<uint64_t> m_generation{0};
    // Every row held, newest first; the first m_shown of them are shown.
    std::vector<PageLogEntry> m_rows;
    size_t m_shown = 0;
    bool m_bLoaded = false;
    bool m_bMore = false;
    bool m_bFetching = false;
    bool m_bPolling = false;
    // ShowMore found nothing held: the next page is shown as it comes.
    bool m_bWantMore = false;
    uint64_t m_storyAsked = 0;
    bool m_bStoryAsked = false;
    std::vector<PageLogEntry> m_story;
    std::string m_failure;
};
