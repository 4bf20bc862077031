/*
 * Runs the page log of a CStationStore held in memory through writing, querying and pruning. Write
 * stores a batch and puts the new row ids into the entries passed in, and the tests use those ids
 * to say which rows a query must return. Queries answer newest first, so the front of a page is
 * the latest row. The pruning tests call PruneStep until it reports nothing removed, then look at
 * what is left.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/pagelog.h"
#include "store/stationstore.h"

namespace {

// Fills the fields the tests share; command, callId, detail, code, reason and test keep their
// defaults unless a test sets them. The project name holds a single byte above 0x7F, so reading it
// back also checks that such bytes come through unchanged.
PageLogEntry Entry(int64_t at, PageStep step, int64_t number, const std::string& text) {
    PageLogEntry entry;
    entry.at = at;
    entry.step = step;
    entry.project = "Kl\xE4ranlage";
    entry.messageNumber = number;
    entry.messageClass = "Alarm";
    entry.text = text;
    entry.recipient = "Meier";
    return entry;
}

// Keeps the order of the page, so comparing the result checks the sorting as well as the choice of
// rows.
std::vector<int64_t> Ids(const std::vector<PageLogEntry>& page) {
    std::vector<int64_t> ids;
    for (const PageLogEntry& entry : page) ids.push_back(entry.id);
    return ids;
}

class PageLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CStationStore::OpenMemory(m_store).usable);
        // Ten events of two messages, one second apart; every third not forwarded for want
        // of a recipient (a fault), the others queued.
        std::vector<PageLogEntry> entries;
        // Events 0, 3, 6 and 9 are the faults; even events carry message 17 and odd ones 18. Event
        // 6 is thus a fault of message 17, at time 6000. The expected lists of the query test rest
        // on this pattern.
        for (int i = 0; i < 10; ++i) {
            PageLogEntry entry =
                Entry(1000 * i, i % 3 == 0 ? PageStep::kNotForwarded : PageStep::kQueued,
                      i % 2 == 0 ? 17 : 18, i % 2 == 0 ? "St\xF6rung Pumpe" : "Niveau hoch");
            if (entry.step == PageStep::kNotForwarded) {
                entry.reason = NotForwardedReason::kNoRecipient;
            } else {
                entry.command = "[send2(...)]";
                entry.callId = ":" + std::to_string(i);
            }
            entries.push_back(entry);
        }
        ASSERT_TRUE(m_store->Write(entries).ok);
        // The ids exist only after Write has filled them in, so they are collected here and not
        // while the entries are built.
        for (const PageLogEntry& entry : entries) m_ids.push_back(entry.id);
    }

    std::unique_ptr<CStationStore> m_store;
    // m_ids[i] is the row id of event i, which lets a test name rows by event without assuming
    // what ids the store hands out.
    std::vector<int64_t> m_ids;
};

TEST_F(PageLogTest, KeepsEveryFieldAsWritten) {
    // The text holds a quote and an SQL statement. It must come back letter for letter, and the
    // count of rows at the end shows that it was stored as data and not run.
    PageLogEntry entry = Entry(123456, PageStep::kNotReached, 99, "x'); DELETE FROM page_log; --");
    entry.command = "[GoneCid(\":99\")]";
    entry.callId = ":99";
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the b and e of the next word would become part of it.
    entry.detail =
        "Verbindung \xFC"
        "ber Tavrix";
    // The top bit is set, so as an int32_t the value is negative, -2147023174; reading it back
    // checks that the sign survives the store.
    entry.code = static_cast<int32_t>(0x800706BA);
    entry.test = true;
    std::vector<PageLogEntry> entries{entry};
    ASSERT_TRUE(m_store->Write(entries).ok);
    PageLogQuery query;
    // With a limit of one the newest row is returned, which is the one just written on top of the
    // ten from SetUp.
    query.limit = 1;
    std::vector<PageLogEntry> page;
    ASSERT_TRUE(m_store->Query(query, page).ok);
    ASSERT_EQ(page.size(), 1u);
    const PageLogEntry& read = page[0];
    // The id is compared with the element of the vector, since Write filled in that copy and not
    // the local entry.
    EXPECT_EQ(read.id, entries[0].id);
    EXPECT_EQ(read.at, 123456);
    EXPECT_EQ(read.step, PageStep::kNotReached);
    EXPECT_EQ(read.project, "Kl\xE4ranlage");
    EXPECT_EQ(read.messageNumber, 99);
    EXPECT_EQ(read.messageClass, "Alarm");
    EXPECT_EQ(read.text, entry.text);
    EXPECT_EQ(read.recipient, "Meier");
    EXPECT_EQ(read.command, entry.command);
    EXPECT_EQ(read.callId, ":99");
    EXPECT_EQ(read.detail, entry.detail);
    EXPECT_EQ(read.code, entry.code);
    EXPECT_TRUE(read.test);
    query.limit = 100;
    ASSERT_TRUE(m_store->Query(query, page).ok);
    EXPECT_EQ(page.size(), 11u);
    // Index 0 is the row written above; the ten older ones did not set the test flag and must read
    // back without it.
    for (size_t i = 1; i < page.size(); ++i) EXPECT_FALSE(page[i].test) << i;
}

TEST_F(PageLogTest, AnswersQueriesNewestFirstInPages) {
    struct Case {
        const char* name;
        PageLogQuery query;
        std::vector<int> expected;  // indices into m_ids, newest first
    };
    auto query = [](auto change) {
        PageLogQuery q;
        change(q);
        return q;
    };
    // Both ends of a time range count: 2000 to 4000 gives events 2, 3 and 4. beforeId leaves out
    // the row it names, so passing the last id of one page, event 7, continues with 6, 5, 4.
    // Conditions combine: faults 9, 6, 3, 0 narrowed to message 17 leave 6 and 0. A percent sign
    // is searched for literally; as a wildcard it would match all ten rows, but no text contains
    // one.
    const Case cases[] = {
        {"everything", PageLogQuery{}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"a page", query([](PageLogQuery& q) { q.limit = 3; }), {9, 8, 7}},
        {"the next page",
         query([&](PageLogQuery& q) {
             q.limit = 3;
             q.beforeId = m_ids[7];
         }),
         {6, 5, 4}},
        {"a time range",
         query([](PageLogQuery& q) {
             q.fromAt = 2000;
             q.toAt = 4000;
         }),
         {4, 3, 2}},
        {"a message number", query([](PageLogQuery& q) { q.messageNumber = 18; }), {9, 7, 5, 3, 1}},
        {"a part of the text",
         query([](PageLogQuery& q) { q.textContains = "\xF6rung"; }),
         {8, 6, 4, 2, 0}},
        {"faults only", query([](PageLogQuery& q) { q.faultsOnly = true; }), {9, 6, 3, 0}},
        {"faults of one message",
         query([](PageLogQuery& q) {
             q.faultsOnly = true;
             q.messageNumber = 17;
         }),
         {6, 0}},
        {"text that is no pattern", query([](PageLogQuery& q) { q.textContains = "%"; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PageLogEntry> page;
        ASSERT_TRUE(m_store->Query(c.query, page).ok);
        std::vector<int64_t> expected;
        for (const int i : c.expected) expected.push_back(m_ids[i]);
        EXPECT_EQ(Ids(page), expected);
    }
}

TEST(PageLogFaults, AreTheReasonsThatWantTheOperatorsLook) {
    struct Case {
        PageStep step;
        NotForwardedReason reason;
        bool fault;
    };
    // For kNotForwarded the reason decides, while kRefused and kAckRefused are faults with no
    // reason given. A new reason or step needs a row here to fix which side it falls on.
    const Case cases[] = {
        {PageStep::kNotForwarded, NotForwardedReason::kStandby, false},
        {PageStep::kNotForwarded, NotForwardedReason::kHandlingOff, false},
        {PageStep::kNotForwarded, NotForwardedReason::kNotSelected, false},
        {PageStep::kNotForwarded, NotForwardedReason::kOtherInstance, false},
        {PageStep::kNotForwarded, NotForwardedReason::kNotInCatalogue, true},
        {PageStep::kNotForwarded, NotForwardedReason::kNoRecipient, true},
        {PageStep::kNotForwarded, NotForwardedReason::kOutboxFull, true},
        {PageStep::kRefused, NotForwardedReason::kNone, true},
        {PageStep::kAckRefused, NotForwardedReason::kNone, true},
        {PageStep::kNotReached, NotForwardedReason::kNone, false},
        {PageStep::kQueued, NotForwardedReason::kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PageStepName(c.step)) + " " + NotForwardedReasonName(c.reason));
        PageLogEntry entry;
        entry.step = c.step;
        entry.reason = c.reason;
        EXPECT_EQ(PageLogIsFault(entry), c.fault);
    }
}

// ---- Pruning --------------------------------------------------------------------------

constexpr int64_t kDay = 24LL * 60 * 60 * 1000;

TEST(PageLogPrune, RemovesRowsAndEndedAcknowledgementsOlderThanTheAgeInSmallSteps) {
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::OpenMemory(store).usable);
    const int64_t now = 200 * kDay;
    std::vector<PageLogEntry> entries;
    for (int i = 0; i < 250; ++i)
        entries.push_back(Entry(now - 100 * kDay + i, PageStep::kCame, i, "alt"));
    for (int i = 0; i < 20; ++i)
        entries.push_back(Entry(now - kDay + i, PageStep::kCame, i, "neu"));
    ASSERT_TRUE(store->Write(entries).ok);
    // Acknowledgements: an old one made and an old one still kept; only the made one goes.
    KeptAck made;
    made.keptAt = now - 100 * kDay;
    made.messageNumber = 1;
    // Copied before Keep is called, so both start without a stored id and become two separate
    // acknowledgements; MarkTaken then ends just the first by the id Keep gave it.
    KeptAck kept = made;
    kept.messageNumber = 2;
    ASSERT_TRUE(store->Keep(made).ok);
    ASSERT_TRUE(store->Keep(kept).ok);
    ASSERT_TRUE(store->MarkTaken(made.id, now - 99 * kDay).ok);
    PruneLimits limits;
    limits.rowsPerStep = 100;
    std::vector<int64_t> steps;
    int64_t removed = 0;
    do {
        ASSERT_TRUE(store->PruneStep(now, limits, removed).ok);
        steps.push_back(removed);
    } while (removed > 0);
    // A step's limit covers rows and acknowledgements together: 250 old rows and one ended
    // acknowledgement are 251, taken as 100, 100 and 51. The closing 0 is the step that found
    // nothing and ended the loop.
    EXPECT_EQ(steps, (std::vector<int64_t>{100, 100, 51, 0}));
    std::vector<PageLogEntry> page;
    ASSERT_TRUE(store->Query(PageLogQuery{}, page).ok);
    ASSERT_EQ(page.size(), 20u);
    EXPECT_EQ(page.back().text, "neu");
    std::vector<KeptAck> left;
    ASSERT_TRUE(store->ReadKept(left).ok);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].messageNumber, 2);
}

TEST(PageLogPrune, RemovesTheOldestRowsUntilTheStoreFitsItsSize) {
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::OpenMemory(store).usable);
    std::vector<PageLogEntry> entries;
    // The rows lie one millisecond apart and the prune time is that of the last one, so the oldest
    // is under two seconds old and age removes none; size alone drives this test.
    for (int i = 0; i < 2000; ++i)
        entries.push_back(Entry(i, PageStep::kCame, i, std::string(200, 'x')));
    ASSERT_TRUE(store->Write(entries).ok);
    int64_t before = 0;
    ASSERT_TRUE(store->UsedBytes(before).ok);
    PruneLimits limits;
    limits.rowsPerStep = 50;
    limits.maxBytes = before / 2;
    int64_t removed = 0;
    int steps = 0;
    do {
        ASSERT_TRUE(store->PruneStep(entries.back().at, limits, removed).ok);
        EXPECT_LE(removed, 50);
        ++steps;
    } while (removed > 0 && steps < 1000);
    int64_t after = 0;
    ASSERT_TRUE(store->UsedBytes(after).ok);
    EXPECT_LE(after, limits.maxBytes);
    std::vector<PageLogEntry> page;
    PageLogQuery all;
    // Above the 2000 rows written, so one page holds everything that is left.
    all.limit = 5000;
    ASSERT_TRUE(store->Query(all, page).ok);
    ASSERT_FALSE(page.empty());
    // A lower bound as well, since a log emptied far below half its size would also pass the size
    // check.
    EXPECT_GT(page.size(), 500u);
    // The newest rows stay, without a gap.
    EXPECT_EQ(page.front().id, entries.back().id);
    EXPECT_EQ(page.front().id - page.back().id + 1, static_cast<int64_t>(page.size()));
}

}  // namespace
