// The page log read through a connection of its own beside the station's store on a file:
// the same pages as the store's own queries, the rows the store commits while the reader is
// open, and one message's story equal to the one gathered from pages.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/pagelogreader.h"
#include "store/pagelogstory.h"
#include "store/stationstore.h"
#include "tests/support/systemfiles.h"
#include "tests/support/tempfolder.h"

namespace {

// Two pages count as equal here when they hold the same ids in the same order; the other columns
// are not compared.
std::vector<int64_t> Ids(const std::vector<PageLogEntry>& rows) {
    std::vector<int64_t> ids;
    for (const PageLogEntry& row : rows) ids.push_back(row.id);
    return ids;
}

class PageLogReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Valid());
        const StoreOpenResult opened =
            CStationStore::Open(TestSystemFiles(), m_folder.File("morlec.db"), "", m_store);
        ASSERT_TRUE(opened.usable) << opened.text;
        // Three messages come, are paged, acknowledged by call id and go, in turns; message
        // 3 is refused each time.
        std::vector<PageLogEntry> rows;
        int64_t at = 0;
        // A round writes 13 rows: three steps for each of three messages, then two rows each for
        // messages 1 and 2. Four rounds give 52 rows, with times running from 0 to 51.
        for (int round = 0; round < 4; ++round) {
            for (int64_t number = 1; number <= 3; ++number) {
                for (PageStep step : {PageStep::kCame, PageStep::kQueued,
                                      number == 3 ? PageStep::kRefused : PageStep::kSent}) {
                    PageLogEntry row;
                    row.at = at++;
                    row.step = step;
                    row.messageNumber = number;
                    row.text = "Meldung " + std::to_string(number);
                    row.callId = "SRV:" + std::to_string(number);
                    rows.push_back(row);
                }
            }
            for (int64_t number = 1; number <= 2; ++number) {
                PageLogEntry signedRow;
                signedRow.at = at++;
                signedRow.step = PageStep::kCallSigned;
                // The signed row carries no message number, so only the call id ties it to its
                // message. The same call ids come back in every round, which means a story cannot
                // be gathered by call id alone.
                signedRow.callId = "SRV:" + std::to_string(number);
                signedRow.recipient = "Meier";
                rows.push_back(signedRow);
                PageLogEntry gone;
                gone.at = at++;
                gone.step = PageStep::kGone;
                gone.messageNumber = number;
                gone.callId = signedRow.callId;
                rows.push_back(gone);
            }
        }
        ASSERT_TRUE(m_store->Write(rows).ok);
        std::string why;
        ASSERT_TRUE(CPageLogReader::Open(m_folder.File("morlec.db"), m_reader, why)) << why;
    }

    // Members are destroyed in reverse order, so the reader and then the store close their
    // connections before the folder that holds their file goes.
    TempFolder m_folder{"morlec-pagelog-reader"};
    std::unique_ptr<CStationStore> m_store;
    std::unique_ptr<CPageLogReader> m_reader;
};

TEST_F(PageLogReaderTest, ReadsTheSamePagesAsTheStore) {
    PageLogQuery all;
    PageLogQuery message;
    message.messageNumber = 2;
    PageLogQuery faults;
    faults.faultsOnly = true;
    PageLogQuery text;
    // Only "Meldung 1" contains this, so the match has to work inside the text and not just at its
    // start.
    text.textContains = "dung 1";
    PageLogQuery paged;
    paged.limit = 5;
    paged.beforeId = 30;
    PageLogQuery range;
    range.fromAt = 10;
    range.toAt = 20;
    const PageLogQuery queries[] = {all, message, faults, text, paged, range};
    for (const PageLogQuery& query : queries) {
        std::vector<PageLogEntry> mine;
        std::vector<PageLogEntry> store;
        ASSERT_TRUE(m_reader->Query(query, mine).ok);
        ASSERT_TRUE(m_store->Query(query, store).ok);
        EXPECT_EQ(Ids(mine), Ids(store));
        // Without this check two empty answers would pass as equal, and a filter that matches
        // nothing would prove nothing.
        EXPECT_FALSE(mine.empty());
    }
}

TEST_F(PageLogReaderTest, SeesWhatTheStoreCommitsWhileItIsOpen) {
    std::vector<PageLogEntry> page;
    ASSERT_TRUE(m_reader->Query(PageLogQuery{}, page).ok);
    // Pages come newest first, so the front row has the highest id so far.
    const int64_t newest = page.front().id;
    std::vector<PageLogEntry> more(1);
    more[0].at = 1000;
    more[0].step = PageStep::kCame;
    more[0].messageNumber = 9;
    ASSERT_TRUE(m_store->Write(more).ok);
    ASSERT_TRUE(m_reader->Query(PageLogQuery{}, page).ok);
    // Write put the new id into the caller's row. Finding it at the front shows that the open
    // reader does not stay on the state it saw at its first query.
    EXPECT_EQ(page.front().id, more[0].id);
    EXPECT_GT(page.front().id, newest);
}

TEST_F(PageLogReaderTest, TellsTheStoryOfEveryRowAsThePagesDo) {
    CPageLogPagedSource paged(*m_store);
    std::vector<PageLogEntry> rows;
    ASSERT_TRUE(m_reader->Query(PageLogQuery{}, rows).ok);
    // All 52 rows should fit on one default page. The bound keeps the loop below from passing on a
    // handful of rows.
    ASSERT_GT(rows.size(), 40u);
    // Each row of a message serves as the starting point once, so a story has to be found forwards
    // from its first row, backwards from its last and both ways from the middle. Five rows instead
    // of twenty show that the rounds stay apart.
    for (const PageLogEntry& row : rows) {
        SCOPED_TRACE(row.id);
        std::vector<PageLogEntry> mine;
        std::vector<PageLogEntry> gathered;
        ASSERT_TRUE(m_reader->Story(row, mine).ok);
        ASSERT_TRUE(paged.Story(row, gathered).ok);
        EXPECT_EQ(Ids(mine), Ids(gathered));
        ASSERT_FALSE(mine.empty());
        EXPECT_EQ(mine.front().step, PageStep::kCame);
        // Messages 1 and 2: came, queued, sent, CallSigned, gone; 3: came, queued, refused.
        EXPECT_EQ(mine.size(), mine.front().messageNumber == 3 ? 3u : 5u);
    }
}

TEST(PageLogReaderOpenTest, AFileThatIsNoStoreIsRefused) {
    TempFolder folder("morlec-pagelog-reader");
    // The file has a plausible size but starts with x bytes where a database has its header, so
    // Open must give a reason and leave the reader null.
    const std::string path = folder.Write("morlec.db", std::string(4096, 'x'));
    std::unique_ptr<CPageLogReader> reader;
    std::string why;
    EXPECT_FALSE(CPageLogReader::Open(path, reader, why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(reader);
}

}  // namespace
