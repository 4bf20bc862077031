// The page log view model over an in-memory store: filters, faults only, paging ahead of the
// rows shown, new rows on top while open, one message's story, and the CSV of the rows shown.

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "station/pagelogcells.h"
#include "station/pagelogcsv.h"
#include "station/pagelogview.h"
#include "store/pagelogreader.h"
#include "store/pagelogstory.h"
#include "store/stationstore.h"
#include "tests/support/postedcalls.h"
#include "tests/support/systemfiles.h"
#include "tests/support/tempfolder.h"

namespace {

// The window: records what the model told it; Post queues, and the test runs the queue.
class FakePageLogWindow : public IPageLogWindowView {
public:
    // What the model posts takes effect only while a test is inside RunUntil, so between two waits
    // a test sees a list that posted answers cannot change.
    void Post(std::function<void()> call) override { m_calls.Post(std::move(call)); }
    void BeginReset() override { ++resets; }
    void EndReset() override {}
    // Kept as position and count, so a test can tell rows added below, {kPageRows, kPageRows},
    // from new rows on top, {0, 2}.
    void BeginInsert(size_t first, size_t count) override { inserts.push_back({first, count}); }
    void EndInsert() override {}
    void StoryChanged() override { ++stories; }
    void ShowFailure(const std::string& text) override { failure = text; }

    // Runs the posted calls until done() holds; false after 10 s without it.
    bool RunUntil(const std::function<bool()>& done) {
        return m_calls.RunUntil(done, std::chrono::seconds(10));
    }

    // The counters only grow. A test that wants the effect of one step notes the value before it
    // and compares afterwards.
    int resets = 0;
    int stories = 0;
    std::vector<std::pair<size_t, size_t>> inserts;
    std::string failure;

private:
    CPostedCalls m_calls;
};

// Builds a row without setting its id; the tests read ids back after the store has written the
// rows. Number 0 means the row names no message and gets no call id, while 17 gives "SRV:17".
// Umlauts are single bytes here, which matters for the CSV tests: they expect UTF-8.
PageLogEntry Row(PageStep step, int64_t number, int64_t at, const std::string& text = {}) {
    PageLogEntry row;
    row.step = step;
    row.at = at;
    row.messageNumber = number;
    row.project = "Anlage";
    row.text = text.empty() ? "Pumpe " + std::to_string(number) + " gest\xF6rt" : text;
    row.callId = number != 0 ? "SRV:" + std::to_string(number) : std::string();
    return row;
}

class PageLogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CStationStore::OpenMemory(m_store).usable);
        m_source = std::make_unique<CPageLogPagedSource>(*m_store);
        m_model = std::make_unique<CPageLogView>(m_window, *m_source);
    }
    // Closes the model while the window, the store and the source it works with are still there.
    void TearDown() override { m_model->Close(); }

    void Write(std::vector<PageLogEntry> rows) { ASSERT_TRUE(m_store->Write(rows).ok); }
    // n rows of messages 1..10 in turn, one a second from at 1,000,000.
    void WriteMany(int n) {
        std::vector<PageLogEntry> rows;
        // Row i = 12 is message 3 at 1,012,000. Times rise with the order of writing, so the
        // newest row also has the latest time.
        for (int i = 0; i < n; ++i)
            rows.push_back(Row(PageStep::kCame, i % 10 + 1, 1000000 + i * 1000));
        Write(rows);
    }
    // Loaded means the first page is in the list. The page ahead may still be on its way, so a
    // test that needs it held calls Settle as well.
    void OpenLoaded() {
        m_model->Open();
        ASSERT_TRUE(m_window.RunUntil([&] { return m_model->IsLoaded(); }));
    }
    // The wait works only if SetFilter makes IsLoaded false before it returns; otherwise a test
    // could count the rows of the previous filter.
    void Filter(const PageLogFilter& filter) {
        m_model->SetFilter(filter);
        ASSERT_TRUE(m_window.RunUntil([&] { return m_model->IsLoaded(); }));
    }
    // Waits until the model has no read under way, the page ahead included. Tests call it before
    // they count rows or expect ShowMore to answer at once.
    void Settle() {
        ASSERT_TRUE(m_window.RunUntil([&] { return !m_model->IsBusy(); }));
    }

    // Members are destroyed in reverse order, so the model goes first and the window and source it
    // was built on outlive it. The source in turn goes before the store it reads. Keep this order
    // when adding members.
    FakePageLogWindow m_window;
    std::unique_ptr<CStationStore> m_store;
    std::unique_ptr<CPageLogPagedSource> m_source;
    std::unique_ptr<CPageLogView> m_model;
};

TEST_F(PageLogViewTest, OpensWithTheNewestPageAndHoldsTheNextOneAhead) {
    // Three full pages and a rest of 7, so the last page is a short one and the end of the list is
    // reached inside it.
    WriteMany(CPageLogView::kPageRows * 3 + 7);
    OpenLoaded();
    ASSERT_EQ(m_model->RowCount(), static_cast<size_t>(CPageLogView::kPageRows));
    EXPECT_GT(m_model->Row(0).id, m_model->Row(1).id);
    // The last row written has i = kPageRows * 3 + 6, one less than the number of rows, and must
    // be on top.
    EXPECT_EQ(m_model->Row(0).at, 1000000 + (CPageLogView::kPageRows * 3 + 6) * 1000);
    Settle();
    // Showing more answers from the rows held: the rows come at once, before any answer.
    m_model->ShowMore();
    // No RunUntil stands between ShowMore and this check, so a model that had to ask the source
    // first would still show one page here.
    EXPECT_EQ(m_model->RowCount(), static_cast<size_t>(2 * CPageLogView::kPageRows));
    ASSERT_FALSE(m_window.inserts.empty());
    EXPECT_EQ(m_window.inserts.back(),
              std::make_pair(static_cast<size_t>(CPageLogView::kPageRows),
                             static_cast<size_t>(CPageLogView::kPageRows)));
    // To the end: every row once, newest first, and nothing more to show.
    for (int n = 0; n < 10 && m_model->CanShowMore(); ++n) {
        // Lets the next page arrive before it is shown. Two rounds suffice, from two pages to
        // three and then to the last 7 rows; the limit of 10 ends the loop if CanShowMore stays
        // true.
        Settle();
        m_model->ShowMore();
    }
    Settle();
    ASSERT_EQ(m_model->RowCount(), static_cast<size_t>(CPageLogView::kPageRows * 3 + 7));
    EXPECT_FALSE(m_model->CanShowMore());
    // Strictly falling ids prove the order and also that no row came twice where two pages meet.
    for (size_t i = 1; i < m_model->RowCount(); ++i)
        ASSERT_LT(m_model->Row(i).id, m_model->Row(i - 1).id) << i;
}

TEST_F(PageLogViewTest, ShowingMoreBeforeThePageCameShowsItWhenItComes) {
    // The page ahead holds just the 5 remaining rows. The test does not settle before ShowMore,
    // and the final count must be the same whether that page has come already or not.
    WriteMany(CPageLogView::kPageRows + 5);
    m_model->Open();
    ASSERT_TRUE(m_window.RunUntil([&] { return m_model->IsLoaded(); }));
    // The page ahead may be on its way still: asked now, it is shown when it comes.
    m_model->ShowMore();
    ASSERT_TRUE(m_window.RunUntil(
        [&] { return m_model->RowCount() == static_cast<size_t>(CPageLogView::kPageRows + 5); }));
}

// One filter with the number of rows it must leave; the name goes into the trace of a failing
// case.
struct FilterCase {
    const char* name;
    PageLogFilter filter;
    size_t rows;
};

TEST_F(PageLogViewTest, FiltersSelectTheirRows) {
    std::vector<PageLogEntry> rows;
    // Gives messages 1, 2 and 3 ten rows each, at times 0 to 29,000. The three rows added below
    // lie later than all of these.
    for (int i = 0; i < 30; ++i) rows.push_back(Row(PageStep::kCame, i % 3 + 1, 1000 * i));
    PageLogEntry refused = Row(PageStep::kRefused, 2, 40000,
                               "Kessel \xFC"
                               "berhitzt");
    refused.detail = "unknown target";
    PageLogEntry noRecipient = Row(PageStep::kNotForwarded, 7, 41000);
    noRecipient.reason = NotForwardedReason::kNoRecipient;
    PageLogEntry standby = Row(PageStep::kNotForwarded, 7, 42000);
    // Not forwarded because of standby does not count as a fault. The row is here so that "faults
    // only" must give 2, the refused row and the one without a recipient, and not 3.
    standby.reason = NotForwardedReason::kStandby;
    rows.push_back(refused);
    rows.push_back(noRecipient);
    rows.push_back(standby);
    Write(rows);
    OpenLoaded();
    ASSERT_EQ(m_model->RowCount(), 33u);

    // The counts follow from the rows above. Number 2 has its ten rows and the refused one, 11 in
    // all. The range 5000 to 9000 includes both ends, giving the rows at 5000, 6000, 7000, 8000
    // and 9000. From 40000 on there are the three added rows, and of the two faults only the
    // refused one lies before 40500.
    const FilterCase cases[] = {
        {"number", {std::nullopt, std::nullopt, "2", false}, 11},
        {"number with blanks", {std::nullopt, std::nullopt, " 7 ", false}, 2},
        {"text", {std::nullopt, std::nullopt, "Kessel", false}, 1},
        {"text with an umlaut",
         {std::nullopt, std::nullopt,
          "\xFC"
          "berhitzt",
          false},
         1},
        {"time range", {5000, 9000, "", false}, 5},
        {"from only", {40000, std::nullopt, "", false}, 3},
        {"faults only", {std::nullopt, std::nullopt, "", true}, 2},
        {"faults of a message", {std::nullopt, std::nullopt, "2", true}, 1},
        {"faults before a time", {std::nullopt, 40500, "", true}, 1},
        {"nothing matches", {std::nullopt, std::nullopt, "Turbine", false}, 0},
        {"no filter", {}, 33},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on the same model, each filter replacing the last. The closing case
        // without a filter must therefore bring all 33 rows back after a filter that matched
        // nothing.
        Filter(c.filter);
        EXPECT_EQ(m_model->RowCount(), c.rows);
        // Every row shown is one the filter takes.
        const PageLogQuery query = PageLogQueryOf(c.filter, 1);
        // The count alone could be right with the wrong rows, so each row is held against the
        // query made from the same filter. Where the filter sets no time, fromAt and toAt must
        // still be bounds that the rows pass.
        for (size_t i = 0; i < m_model->RowCount(); ++i) {
            const PageLogEntry& row = m_model->Row(i);
            EXPECT_TRUE(!query.faultsOnly || PageLogIsFault(row));
            EXPECT_TRUE(!query.messageNumber || row.messageNumber == *query.messageNumber);
            EXPECT_NE(row.text.find(query.textContains), std::string::npos);
            EXPECT_GE(row.at, query.fromAt);
            EXPECT_LE(row.at, query.toAt);
        }
    }
}

TEST_F(PageLogViewTest, NewRowsComeOnTopAndTheRowsShownStay) {
    WriteMany(CPageLogView::kPageRows + 20);
    OpenLoaded();
    Settle();
    m_model->ShowMore();
    // Both pages are shown by now, so this is the whole store, kPageRows + 20 rows, and the rows
    // to come can only add to it.
    const size_t shown = m_model->RowCount();
    const int64_t newestBefore = m_model->Row(0).id;
    Write({Row(PageStep::kCame, 99, 5000000), Row(PageStep::kQueued, 99, 5000001)});
    // Drops the insert made by ShowMore, so that the first entry below is the one Poll caused.
    m_window.inserts.clear();
    m_model->Poll();
    Settle();
    ASSERT_EQ(m_model->RowCount(), shown + 2);
    ASSERT_EQ(m_window.inserts.size(), 1u);
    EXPECT_EQ(m_window.inserts[0], std::make_pair(size_t{0}, size_t{2}));
    // The row written last is on top. The two new rows take places 0 and 1, which moves the former
    // top row to place 2.
    EXPECT_EQ(m_model->Row(0).step, PageStep::kQueued);
    EXPECT_EQ(m_model->Row(2).id, newestBefore);
    // Nothing new: nothing changes.
    m_model->Poll();
    Settle();
    EXPECT_EQ(m_model->RowCount(), shown + 2);
    EXPECT_EQ(m_window.inserts.size(), 1u);
}

TEST_F(PageLogViewTest, NewRowsOutsideTheFilterStayAway) {
    WriteMany(20);
    OpenLoaded();
    Filter({std::nullopt, std::nullopt, "", true});
    EXPECT_EQ(m_model->RowCount(), 0u);
    PageLogEntry refused = Row(PageStep::kRefused, 3, 9000000);
    // Only the second row is a fault. The first must be left out although it is new and belongs to
    // the same message.
    Write({Row(PageStep::kCame, 3, 8999999), refused});
    m_model->Poll();
    Settle();
    ASSERT_EQ(m_model->RowCount(), 1u);
    EXPECT_EQ(m_model->Row(0).step, PageStep::kRefused);
}

TEST_F(PageLogViewTest, MoreNewRowsThanOnePollReadsLoadTheListAgain) {
    WriteMany(5);
    OpenLoaded();
    // Taken after loading, since loading may itself reset the list; only a rise from here on is
    // due to the poll.
    const int resets = m_window.resets;
    // One row more than kPollPages full pages, so a single poll cannot reach back to the rows
    // already shown. Inserting what it read would leave a gap in the list, hence the reset and a
    // list of one page again.
    WriteMany(CPageLogView::kPageRows * CPageLogView::kPollPages + 1);
    m_model->Poll();
    Settle();
    EXPECT_GT(m_window.resets, resets);
    EXPECT_EQ(m_model->RowCount(), static_cast<size_t>(CPageLogView::kPageRows));
}

TEST_F(PageLogViewTest, AMessagesStoryRunsFromItsComingToItsNextComing) {
    // An earlier event of the same message, ended before the one asked for. It shares the number
    // and the call id, so only the order of the rows can keep it out of the story.
    std::vector<PageLogEntry> rows = {Row(PageStep::kCame, 17, 100), Row(PageStep::kGone, 17, 150)};
    // The event asked for: came, queued, sent, others in between, CallSigned by call id
    // only, acknowledged in WinCC, acknowledged, gone.
    rows.push_back(Row(PageStep::kCame, 17, 1000));
    rows.push_back(Row(PageStep::kQueued, 17, 1001));
    rows.back().recipient = "Meier";
    rows.push_back(Row(PageStep::kCame, 18, 1002));
    rows.push_back(Row(PageStep::kSent, 17, 1003));
    // Has no message number, so it can be joined to the story only by the call id set on the next
    // line.
    PageLogEntry signedRow = Row(PageStep::kCallSigned, 0, 1100);
    signedRow.callId = "SRV:17";
    signedRow.recipient = "Meier";
    rows.push_back(signedRow);
    // Same step, time and recipient but the call id of message 18, so it would slip in if the
    // story took rows by time alone.
    PageLogEntry otherSigned = signedRow;
    otherSigned.callId = "SRV:18";
    rows.push_back(otherSigned);
    rows.push_back(Row(PageStep::kAckDone, 17, 1101));
    rows.push_back(Row(PageStep::kAcknowledged, 17, 1102));
    rows.push_back(Row(PageStep::kGone, 17, 1200));
    rows.push_back(Row(PageStep::kCame, 17, 2000));
    Write(rows);
    OpenLoaded();
    ASSERT_EQ(m_model->RowCount(), rows.size());

    const std::vector<PageStep> expected = {
        PageStep::kCame,    PageStep::kQueued,       PageStep::kSent, PageStep::kCallSigned,
        PageStep::kAckDone, PageStep::kAcknowledged, PageStep::kGone};
    // From any of its rows, the CallSigned without a number among them.
    for (size_t index = 0; index < m_model->RowCount(); ++index) {
        const PageLogEntry& row = m_model->Row(index);
        // Picks the seven rows of the middle event. The time range leaves out the rows at 100, 150
        // and 2000, and the call id leaves out those of message 18.
        const bool ofTheEvent = row.at >= 1000 && row.at < 2000 && row.callId == "SRV:17";
        if (!ofTheEvent) continue;
        SCOPED_TRACE(index);
        // The story of the previous round is still in the model, so the wait must be for a new
        // StoryChanged and not merely for a story being there.
        const int before = m_window.stories;
        m_model->AskStory(index);
        ASSERT_TRUE(m_window.RunUntil([&] { return m_window.stories > before; }));
        std::vector<PageStep> steps;
        for (const PageLogEntry& step : m_model->Story()) steps.push_back(step.step);
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(m_model->Story()[3].recipient, "Meier");
        EXPECT_EQ(m_model->Story().front().at, 1000);
    }
}

TEST(PageLogCutStoryTest, AMessageWithoutACameRowStartsAtItsOldestRow) {
    std::vector<PageLogEntry> rows(3);
    rows[0].id = 5;
    rows[0].step = PageStep::kAckDone;
    rows[1].id = 9;
    rows[1].step = PageStep::kGone;
    rows[2].id = 12;
    rows[2].step = PageStep::kCame;
    // Rows are given oldest first and the story is asked for from id 9. No kCame row stands at or
    // before it, so the story reaches back to id 5; the kCame row with id 12 begins the next event
    // and is cut off.
    const std::vector<PageLogEntry> story = PageLogCutStory(rows, {}, 9);
    ASSERT_EQ(story.size(), 2u);
    EXPECT_EQ(story[0].id, 5);
    EXPECT_EQ(story[1].id, 9);
}

// The window's reader on the store's file while the alarm path's writer commits beside it:
// every row written comes in on top once, in the order written.
TEST(PageLogViewBesideWriterTest, EveryRowWrittenWhileOpenComesInOnTopOnce) {
    TempFolder folder("morlec-pagelog-live");
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::Open(TestSystemFiles(), folder.File("morlec.db"), "", store).usable);
    // One row is in the file before the window opens, so the first load has a row to show and all
    // later ones must come in through Poll.
    std::vector<PageLogEntry> first = {Row(PageStep::kCame, 1, 1)};
    ASSERT_TRUE(store->Write(first).ok);
    std::unique_ptr<CPageLogReader> reader;
    std::string why;
    ASSERT_TRUE(CPageLogReader::Open(folder.File("morlec.db"), reader, why)) << why;
    FakePageLogWindow window;
    CPageLogView model(window, *reader);
    model.Open();
    ASSERT_TRUE(window.RunUntil([&] { return model.IsLoaded(); }));
    constexpr int kBatches = 50;
    constexpr int kRows = 20;
    std::thread writer([&] {
        for (int b = 0; b < kBatches; ++b) {
            std::vector<PageLogEntry> rows;
            for (int r = 0; r < kRows; ++r)
                rows.push_back(Row(PageStep::kQueued, b + 2, b * kRows + r));
            // A failed write ends the thread early. The total is then never reached, RunUntil
            // gives up after its 10 s and the test fails at the assertion below.
            if (!store->Write(rows).ok) return;
        }
    });
    // 1 + 50 * 20 = 1001 rows.
    const size_t total = 1 + kBatches * kRows;
    const bool all = window.RunUntil([&] {
        // The condition itself drives the polling: each time it is checked and no read is under
        // way, it starts the next one.
        if (!model.IsBusy()) model.Poll();
        return model.RowCount() == total;
    });
    // Joined before the assertion, because ASSERT_TRUE returns from the test on failure and
    // destroying a thread that is still joinable ends the whole program.
    writer.join();
    ASSERT_TRUE(all) << model.RowCount();
    for (size_t i = 1; i < model.RowCount(); ++i) ASSERT_LT(model.Row(i).id, model.Row(i - 1).id);
    model.Close();
}

// ---- CSV -------------------------------------------------------------------------------

struct FieldCase {
    const char* name;
    std::string field;
    std::string written;
};

TEST(PageLogCsvTest, EveryFieldIsQuotedAndNoFieldBecomesAFormula) {
    // Two rules work together. Each field is put in quotes with inner quotes doubled, and a field
    // that begins with =, +, -, @, tab or carriage return gets an apostrophe in front, so -2+3 is
    // written as "'-2+3". Only the first character counts: a=b stays as it is.
    const FieldCase cases[] = {
        {"plain", "Pumpe", "\"Pumpe\""},
        {"empty", "", "\"\""},
        {"quote", "Er sagte \"los\"", "\"Er sagte \"\"los\"\"\""},
        {"separators", "a;b,c", "\"a;b,c\""},
        {"line break", "a\r\nb", "\"a\r\nb\""},
        {"formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"plus", "+1", "\"'+1\""},
        {"minus", "-2+3", "\"'-2+3\""},
        {"at", "@SUM(A1)", "\"'@SUM(A1)\""},
        {"tab", "\t=1", "\"'\t=1\""},
        {"carriage return", "\r=1", "\"'\r=1\""},
        {"inner equals", "a=b", "\"a=b\""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageLogCsvField(c.field), c.written);
    }
}

// Splits an RFC 4180 text into its records of fields.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, char separator) {
    // Starts with one open record. For "a""b";c and a line end it collects a"b and c as the two
    // fields of that record, then opens the next one.
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field is one quote character, and the second is
            // skipped. This must be tested before the single quote, which closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            records.back().push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // A field is stored only at a separator or a line end, so the text must finish with CR
            // LF for its last field to count. Inside quotes a line end is part of the field and
            // does not get here.
            records.back().push_back(field);
            field.clear();
            records.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    // The line end of the last record has opened another, empty one.
    if (records.back().empty()) records.pop_back();
    return records;
}

// A test page names no message: its rows say so where a message's number stands, and its
// acknowledgement is the recipient's, never one of WinCC.
TEST(PageLogCsvTest, TestPageRowsSayTheyAreTests) {
    PageLogEntry queued = Row(PageStep::kQueued, 0, 1000, "Testruf von Morlec");
    queued.test = true;
    queued.callId = "SRV:test-1-1";
    PageLogEntry signedRow = Row(PageStep::kCallSigned, 0, 2000);
    signedRow.test = true;
    signedRow.recipient = "Meier";
    signedRow.detail = "test page acknowledged";
    PageLogEntry message = Row(PageStep::kCame, 4711, 3000);
    PageLogCsvOptions options;
    options.separator = ';';
    options.formatTime = [](int64_t at) { return std::to_string(at); };
    // The first three bytes are the UTF-8 byte order mark, which would otherwise become part of
    // the first heading.
    const auto records = ReadCsv(PageLogCsv({queued, signedRow, message}, options).substr(3), ';');
    ASSERT_EQ(records.size(), 4u);
    // Record 0 is the heading, so records 1 to 3 are the rows in the order given. Field 1 is the
    // message and field 7 who acknowledged.
    EXPECT_EQ(records[1][1], "Testruf");
    EXPECT_EQ(records[2][1], "Testruf");
    EXPECT_EQ(records[2][7], "Meier");
    EXPECT_EQ(records[3][1], "4711");
}

TEST_F(PageLogViewTest, TheCsvHoldsTheRowsShownAndReadsBack) {
    PageLogEntry came = Row(PageStep::kCame, 4711, 1000, "=Pumpe \"P1\"; K\xFChlung");
    came.recipient = "Meier";
    PageLogEntry refused = Row(PageStep::kRefused, 4711, 2000, "=Pumpe \"P1\"; K\xFChlung");
    refused.detail = "target unknown";
    refused.recipient = "Meier";
    PageLogEntry signedRow = Row(PageStep::kCallSigned, 0, 3000);
    signedRow.callId = "SRV:4711";
    signedRow.recipient = "M\xFCller";
    PageLogEntry done = Row(PageStep::kAckDone, 4711, 3001);
    done.recipient = "M\xFCller";
    // Written oldest first and shown newest first, so in the file record 1 is done, 2 is
    // signedRow, 3 is refused and 4 is came.
    Write({came, refused, signedRow, done});
    OpenLoaded();
    ASSERT_EQ(m_model->RowCount(), 4u);

    TempFolder folder("morlec-pagelog-csv");
    const std::string path = folder.File("rufe.csv");
    PageLogCsvOptions options;
    options.separator = ';';
    options.formatTime = [](int64_t at) { return "t" + std::to_string(at); };
    std::string why;
    ASSERT_TRUE(m_model->ExportCsv(TestSystemFiles(), path, options, why)) << why;
    // Read as binary, so that the byte order mark and the CR LF line ends arrive as they were
    // written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const auto records = ReadCsv(text.substr(3), ';');
    ASSERT_EQ(records.size(), 5u);
    const std::vector<std::string> heading = {"Zeit",     "Meldung",          "Text",
                                              "Ereignis", "Was daraus wurde", "Empf\xC3\xA4nger",
                                              "Ruf-ID",   "Quittiert von",    "Quittung in WinCC"};
    EXPECT_EQ(records[0], heading);
    // Newest first, as shown; UTF-8; the text guarded.
    EXPECT_EQ(records[1][0], "t3001");
    EXPECT_EQ(records[1][7], "M\xC3\xBCller");
    EXPECT_EQ(records[1][8], "in WinCC quittiert");
    // The acknowledgement came by call id only, so the message field stays empty instead of
    // showing 0.
    EXPECT_EQ(records[2][1], "");
    EXPECT_EQ(records[2][3],
              "R\xC3\xBC"
              "ckmeldung");
    EXPECT_EQ(records[2][7], "M\xC3\xBCller");
    // The text holds the separator, quotes and a leading equals sign at once. Quoting is undone by
    // ReadCsv, while the apostrophe is part of the value and stays.
    EXPECT_EQ(records[3][2], "'=Pumpe \"P1\"; K\xC3\xBChlung");
    EXPECT_EQ(records[3][4], "von Tavrix abgewiesen: target unknown");
    // On this row the recipient stands in field 5, the one called; on the acknowledgement rows
    // above the name is in field 7.
    EXPECT_EQ(records[3][5], "Meier");
    EXPECT_EQ(records[4][3], "kam");
    EXPECT_EQ(records[4][5], "Meier");

    // English: the separator and the translated texts.
    options.separator = ',';
    // Translates a single word and hands back all others unchanged, which is enough to see that
    // the event names pass through it.
    options.translate = [](const std::string& text) { return text == "kam" ? "came" : text; };
    const auto english = ReadCsv(PageLogCsv(m_model->ShownRows(), options).substr(3), ',');
    ASSERT_EQ(english.size(), 5u);
    EXPECT_EQ(english[4][3], "came");
    EXPECT_EQ(english[3][2], "'=Pumpe \"P1\"; K\xC3\xBChlung");
}

TEST_F(PageLogViewTest, ACsvThatCannotBeWrittenSaysWhy) {
    WriteMany(3);
    OpenLoaded();
    std::string why;
    // The folder does not exist, so the file cannot be created. The export must report that by its
    // result and a reason in why.
    EXPECT_FALSE(m_model->ExportCsv(TestSystemFiles(), "/nonexistent-folder/x.csv", {}, why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
