// Opening the station's store and taking over the outbox journals of former versions, against
// real files: a journal that is whole, damaged in its middle, no regular file, too large, or
// in a folder where it cannot be renamed; a store file that is no store or cannot be used.

#include "station/storeopening.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pager/oldjournal.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/tempfolder.h"

namespace {

using Lines = std::vector<std::string>;

std::vector<PagerCommand> Commands(int count) {
    std::vector<PagerCommand> commands;
    for (int i = 1; i <= count; ++i) {
        const std::string id = ":" + std::to_string(i);
        commands.push_back({PagerCommandKind::kSend2, id,
                            "[send2(\"Meier\",\"M\",\"\",0,\"Morlec\",\"" + id + "\",)]"});
    }
    return commands;
}

class StoreOpeningTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Valid()); }

    StationStoreOpened OpenStore() {
        return StationOpenStore(m_files, m_folder.File("morlec.db"), "", m_lines);
    }
    // Takes over the folder's journals into the store and an outbox; the commands waiting
    // in the store afterwards.
    size_t TakeOver(CStationStore& store) {
        CPagerOutbox outbox(
            m_owner, [](const std::string&, bool&) { return std::string("OK"); }, m_clock);
        StationTakeOverJournals(m_files, m_folder.Path(), store, outbox, m_clock, m_lines);
        int64_t waiting = 0;
        EXPECT_TRUE(store.CountWaiting(waiting).ok);
        return static_cast<size_t>(waiting);
    }
    bool Said(const std::string& part) const {
        for (const std::string& line : m_lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    TempFolder m_folder{"morlec-store-opening"};
    CPosixFs m_files;
    CSystemClock m_clock;
    FakePagerLinks m_owner;
    Lines m_lines;
};

// Every waiting command of every project's journal is taken over once; a flipped byte costs
// the one record it hit, not everything after it.
TEST_F(StoreOpeningTest, JournalsAreTakenOverOnceAndADamagedRecordCostsItselfAlone) {
    const std::string whole = PagerOldJournalBytes(Commands(100));
    std::string damaged = whole;
    damaged[damaged.size() / 4] ^= 0x5A;
    m_folder.Write("Linie1.outbox", whole);
    m_folder.Write("Linie2.outbox", damaged);
    StationStoreOpened opened = OpenStore();
    ASSERT_TRUE(opened.problem.empty()) << opened.problem;
    EXPECT_EQ(TakeOver(*opened.store), 199u);
    EXPECT_TRUE(Said("Linie2.outbox taken over, 99 commands waiting, "));
    EXPECT_TRUE(Said("damaged bytes passed over"));
    // Kept aside under a new name, so the next start takes nothing twice.
    EXPECT_EQ(m_folder.Entries().size(), 3u + 2u);
    EXPECT_EQ(TakeOver(*opened.store), 199u);
}

TEST_F(StoreOpeningTest, JournalThatIsNoRegularFileOrTooLargeIsLeftAlone) {
    ASSERT_EQ(::symlink("/dev/zero", m_folder.File("Zero.outbox").c_str()), 0);
    ASSERT_EQ(::mkdir(m_folder.File("Folder.outbox").c_str(), 0700), 0);
    StationStoreOpened opened = OpenStore();
    EXPECT_EQ(TakeOver(*opened.store), 0u);
    EXPECT_TRUE(Said("Zero.outbox: not a regular file, not taken over"));
    EXPECT_TRUE(Said("Folder.outbox: not a regular file, not taken over"));
    // A file beyond the bound is refused before a byte of it is read.
    const std::string path = m_folder.Write("Big.outbox", PagerOldJournalBytes(Commands(10)));
    const OldJournalRead read = PagerReadOldJournal(m_files, path, 100);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.waiting.empty());
}

// A journal in a folder where it cannot be renamed would be sent again at every start: it
// is not taken over, and says so.
TEST_F(StoreOpeningTest, JournalThatCannotBeRenamedIsNotTakenOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "root renames in a read-only folder";
    const std::string sub = m_folder.File("ro");
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    TempFolder store("morlec-store-db");
    m_folder.Write("ro/Linie1.outbox", PagerOldJournalBytes(Commands(3)));
    ASSERT_EQ(::chmod(sub.c_str(), 0500), 0);
    StationStoreOpened opened = StationOpenStore(m_files, store.File("morlec.db"), "", m_lines);
    CPagerOutbox outbox(
        m_owner, [](const std::string&, bool&) { return std::string("OK"); }, m_clock);
    StationTakeOverJournals(m_files, sub, *opened.store, outbox, m_clock, m_lines);
    ::chmod(sub.c_str(), 0700);
    int64_t waiting = -1;
    ASSERT_TRUE(opened.store->CountWaiting(waiting).ok);
    EXPECT_EQ(waiting, 0);
    EXPECT_TRUE(Said("cannot be renamed"));
}

// A store file that is no store of ours is put aside and a fresh one takes its place; one
// that cannot be used at all leaves a store that fails every call, and says so.
TEST_F(StoreOpeningTest, BadStoreFilesAreSaidAndNeverStopThePaging) {
    m_folder.Write("morlec.db", std::string(8192, 'x'));
    StationStoreOpened garbage = OpenStore();
    EXPECT_TRUE(garbage.problem.empty()) << garbage.problem;
    EXPECT_TRUE(Said("kept as "));
    garbage.store.reset();

    TempFolder other("morlec-store-bad");
    ASSERT_EQ(::mkdir(other.File("morlec.db").c_str(), 0700), 0);
    m_lines.clear();
    StationStoreOpened folder = StationOpenStore(m_files, other.File("morlec.db"), "", m_lines);
    EXPECT_FALSE(folder.problem.empty());
    EXPECT_TRUE(Said("pages are kept in memory only"));
    std::vector<StoredCommand> rows(1);
    EXPECT_FALSE(folder.store->AppendBatch(rows).ok);
}

}  // namespace
