/*
 * Runs the station store against real files and in memory. Commands are appended in batches, read
 * back by id, handed over and marked done, and kept acknowledgements follow the same pattern of
 * writing, ending and reading again after a restart. Further tests put damaged, foreign or older
 * files in the store's place and check whether they are set aside, refused or migrated. Most tests
 * reach the store through a few helpers that make batches, open a path without complaint and list
 * what still waits. A restart is played by destroying one store and opening the same path again.
 */
#include "store/stationstore.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs/posixfs.h"
#include "platform/store/database.h"
#include "platform/store/faultvfs.h"
#include "store/schema.h"
#include "tests/support/tempfolder.h"

namespace {

// Everything follows from the number i: kind i % 3, call id ":i", time 1000 + i. A command read
// back can therefore be traced to its place; the id stays unset until AppendBatch fills it in.
std::vector<StoredCommand> Batch(int from, int count) {
    std::vector<StoredCommand> batch;
    for (int i = from; i < from + count; ++i) {
        StoredCommand command;
        command.kind = i % 3;
        command.callId = ":" + std::to_string(i);
        // The byte F6 alone is not valid UTF-8, so the store has to give the text back byte for
        // byte.
        command.text = "[send2(\"Schulz\",\"St\xF6rung " + std::to_string(i) + "\",\"\",0)]";
        command.queuedAt = 1000 + i;
        batch.push_back(command);
    }
    return batch;
}

std::vector<std::string> WaitingCallIds(CStationStore& store) {
    std::vector<StoredCommand> waiting;
    // Reads everything after id 0 in one page; the limit lies far above the number of commands
    // used here.
    EXPECT_TRUE(store.ReadWaiting(0, 100000, waiting).ok);
    std::vector<std::string> ids;
    for (const StoredCommand& command : waiting) ids.push_back(command.callId);
    return ids;
}

// Uses EXPECT because the ASSERT macros only work in functions that return void. After a failed
// opening the result can therefore be null.
std::unique_ptr<CStationStore> OpenAt(const std::string& path, const std::string& vfs = "") {
    CPosixFs files;
    std::unique_ptr<CStationStore> store;
    const StoreOpenResult opened = CStationStore::Open(files, path, vfs, store);
    EXPECT_TRUE(opened.usable) << opened.text;
    // An opening that set a file aside has a text to tell, so this also fails when the store was
    // silently replaced by a fresh one.
    EXPECT_EQ(opened.text, "");
    return store;
}

TEST(StoreOutbox, AppendsInOrderReadsInPagesAndNeverReadsADoneCommandAgain) {
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::OpenMemory(store).usable);
    std::vector<StoredCommand> first = Batch(0, 3);
    std::vector<StoredCommand> second = Batch(3, 4);
    ASSERT_TRUE(store->AppendBatch(first).ok);
    ASSERT_TRUE(store->AppendBatch(second).ok);
    // Ids go on rising from one batch to the next, which is what lets a reader continue after the
    // last id it has seen.
    EXPECT_LT(first.back().id, second.front().id);

    std::vector<StoredCommand> page;
    ASSERT_TRUE(store->ReadWaiting(0, 5, page).ok);
    ASSERT_EQ(page.size(), 5u);
    EXPECT_EQ(page[0].callId, ":0");
    EXPECT_EQ(page[0].text, first[0].text);
    EXPECT_EQ(page[0].kind, 0);
    EXPECT_EQ(page[0].queuedAt, 1000);
    // The last id of one page is the starting point of the next and is not read again: five
    // commands, then the two left of seven.
    ASSERT_TRUE(store->ReadWaiting(page.back().id, 5, page).ok);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[1].callId, ":6");

    ASSERT_TRUE(store->MarkDone(first[0].id).ok);
    // second[1] is ":4", from the middle of the queue, so done commands need not form an unbroken
    // run from the front.
    ASSERT_TRUE(store->MarkDone(second[1].id).ok);
    ASSERT_TRUE(store->MarkDone(second[1].id).ok);  // twice: still done once
    EXPECT_EQ(WaitingCallIds(*store), (std::vector<std::string>{":1", ":2", ":3", ":5", ":6"}));
    int64_t waiting = 0;
    ASSERT_TRUE(store->CountWaiting(waiting).ok);
    EXPECT_EQ(waiting, 5);
    std::vector<StoredCommand> none;
    // An empty batch is a success and not an error.
    EXPECT_TRUE(store->AppendBatch(none).ok);
}

TEST(StoreOutbox, CountsACommandHandedOverAgainAsPossiblyDoubledAcrossARestart) {
    TempFolder folder("morlec-store");
    const std::string path = folder.File("morlec.db");
    std::vector<StoredCommand> batch = Batch(0, 2);
    {
        auto store = OpenAt(path);
        ASSERT_TRUE(store->AppendBatch(batch).ok);
        // Handed over but never marked done: it must come back after the restart with one try. The
        // other command is finished and must not.
        ASSERT_TRUE(store->MarkHandedOver(batch[0].id).ok);
        ASSERT_TRUE(store->MarkHandedOver(batch[1].id).ok);
        ASSERT_TRUE(store->MarkDone(batch[1].id).ok);
        // The connection broke before the first was confirmed; the process ends here.
    }
    auto store = OpenAt(path);
    std::vector<StoredCommand> waiting;
    ASSERT_TRUE(store->ReadWaiting(0, 10, waiting).ok);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].tries, 1);
    // Starts at -1 so that a call which left the value untouched could not pass for a count of 0.
    int64_t doubles = -1;
    ASSERT_TRUE(store->CountPossibleDoubles(doubles).ok);
    EXPECT_EQ(doubles, 0);
    // The second handover of the same command makes it a possible double; the first one alone,
    // even before a restart, did not.
    ASSERT_TRUE(store->MarkHandedOver(waiting[0].id).ok);
    ASSERT_TRUE(store->CountPossibleDoubles(doubles).ok);
    EXPECT_EQ(doubles, 1);
}

TEST(StoreOutbox, ABatchIsOneCommitWithOneSyncAndMarksNeedNone) {
    TempFolder folder("morlec-store");
    // Declared before the store, which does its file access through it, and so destroyed after it.
    CFaultVfs vfs;
    auto store = OpenAt(folder.File("morlec.db"), vfs.Name());
    for (const int size : {1, 100}) {
        SCOPED_TRACE(size);
        std::vector<StoredCommand> batch = Batch(0, size);
        // Called for the count, not for a failure: no sync fails here, and Syncs starts again from
        // zero. The same call before the marks separates their syncs from that of the batch.
        vfs.FailAt(FaultKind::kSync, 0, false);
        ASSERT_TRUE(store->AppendBatch(batch).ok);
        EXPECT_EQ(vfs.Syncs(), 1u);
        // The sender's drain: each delivered command marked done with the next one handed
        // over in the same commit. The marks survive a crash of the program without a sync of
        // their own, so the drain waits on no disk.
        vfs.FailAt(FaultKind::kSync, 0, false);
        ASSERT_TRUE(store->MarkHandedOver(batch[0].id).ok);
        // For 100 commands this makes 99 steps between the first handover and the last mark; for a
        // single command the loop does not run.
        for (size_t i = 1; i < batch.size(); ++i) {
            ASSERT_TRUE(store->MarkDoneAndHandOver(batch[i - 1].id, batch[i].id).ok);
        }
        ASSERT_TRUE(store->MarkDone(batch.back().id).ok);
        EXPECT_EQ(vfs.Syncs(), 0u);
        EXPECT_TRUE(WaitingCallIds(*store).empty());
    }
    int64_t doubles = -1;
    ASSERT_TRUE(store->CountPossibleDoubles(doubles).ok);
    EXPECT_EQ(doubles, 0);
}

// A crash leaves the database and its WAL as the last commit left them: a copy taken
// while the store is open, and the same files opened by a second process, read back
// every committed command once and nothing of a transaction that did not commit.
TEST(StoreOutbox, ReplaysEveryCommittedCommandOnceAfterACrash) {
    TempFolder folder("morlec-store");
    const std::string path = folder.File("morlec.db");
    auto store = OpenAt(path);
    std::vector<StoredCommand> first = Batch(0, 50);
    std::vector<StoredCommand> second = Batch(50, 50);
    ASSERT_TRUE(store->AppendBatch(first).ok);
    ASSERT_TRUE(store->AppendBatch(second).ok);
    // Commands 0 to 29 are done, so exactly ":30" to ":99" must come back, in that order.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(store->MarkDone(first[i].id).ok);
    std::vector<std::string> expected;
    for (int i = 30; i < 100; ++i) expected.push_back(":" + std::to_string(i));

    // The copy of the files as a power loss would leave them (the shared memory is rebuilt).
    const std::string copy = folder.File("copy.db");
    std::filesystem::copy_file(path, copy);
    // The newest commits may stand only in the WAL, so the database file alone would not hold all
    // of them.
    std::filesystem::copy_file(path + "-wal", copy + "-wal");
    auto replayed = OpenAt(copy);
    EXPECT_EQ(WaitingCallIds(*replayed), expected);

    // A second opening of the same live files, as the next start after a kill -9 sees them.
    auto reopened = OpenAt(path);
    EXPECT_EQ(WaitingCallIds(*reopened), expected);
}

TEST(StoreAcks, KeepsUntilTakenOrDroppedAcrossARestart) {
    TempFolder folder("morlec-store");
    const std::string path = folder.File("morlec.db");
    std::vector<KeptAck> kept(3);
    {
        auto store = OpenAt(path);
        for (int i = 0; i < 3; ++i) {
            kept[i].keptAt = 500 + i;
            kept[i].project = "Kl\xE4ranlage";
            kept[i].messageNumber = 17 + i;
            kept[i].callId = ":" + std::to_string(17 + i);
            kept[i].recipient = "Meier";
            ASSERT_TRUE(store->Keep(kept[i]).ok);
        }
        // The three acknowledgements end differently: the first is taken, the third dropped, and
        // only the middle one, number 18 kept at 501, is left to read.
        ASSERT_TRUE(store->MarkTaken(kept[0].id, 900).ok);
        ASSERT_TRUE(store->MarkDropped(kept[2].id, 901).ok);
        ASSERT_TRUE(store->MarkTaken(kept[2].id, 902).ok);  // already ended: stays dropped
    }
    auto store = OpenAt(path);
    std::vector<KeptAck> read;
    ASSERT_TRUE(store->ReadKept(read).ok);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, kept[1].id);
    EXPECT_EQ(read[0].project, "Kl\xE4ranlage");
    EXPECT_EQ(read[0].messageNumber, 18);
    EXPECT_EQ(read[0].callId, ":18");
    EXPECT_EQ(read[0].recipient, "Meier");
    EXPECT_EQ(read[0].keptAt, 501);
}

// ---- Files that are not what they should be -------------------------------------------

struct AsideCase {
    const char* name;
    // Puts the bad file at the path. It is called twice for each case, the second time over the
    // fresh store that replaced the first bad file.
    void (*make)(const std::string& path);
};

void MakeNewerStore(const std::string& path) {
    std::unique_ptr<CDatabase> db;
    ASSERT_TRUE(CDatabase::Open(path, {}, db).Ok());
    ASSERT_TRUE(db->Execute("CREATE TABLE future (v)").Ok());
    // A sound database whose version is one above the known one, so nothing but the version number
    // speaks against it.
    ASSERT_TRUE(db->SetUserVersion(kStoreSchemaVersion + 1).Ok());
}

void MakeTruncatedStore(const std::string& path) {
    {
        auto store = OpenAt(path);
        std::vector<StoredCommand> batch = Batch(0, 300);
        ASSERT_TRUE(store->AppendBatch(batch).ok);
    }
    // Half the size plus 7 bytes ends inside a page. The header at the start stays whole, so the
    // damage does not show in the first bytes.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 + 7);
}

const AsideCase kAside[] = {
    {"garbage",
     [](const std::string& path) { WriteWholeFile(path, "this was never a database\n"); }},
    {"truncated", MakeTruncatedStore},
    {"newer schema", MakeNewerStore},
};

TEST(StoreFiles, KeepsAForeignTruncatedOrNewerFileAsideAndStartsAFreshStore) {
    for (const AsideCase& c : kAside) {
        SCOPED_TRACE(c.name);
        TempFolder folder("morlec-store");
        const std::string path = folder.File("morlec.db");
        c.make(path);
        const std::string before = ReadWholeFile(path);
        CPosixFs files;
        std::unique_ptr<CStationStore> store;
        StoreOpenResult opened = CStationStore::Open(files, path, "", store);
        ASSERT_TRUE(opened.usable) << opened.text;
        ASSERT_TRUE(store);
        EXPECT_EQ(opened.setAsidePath, path + ".bad");
        EXPECT_NE(opened.text.find(path + ".bad"), std::string::npos) << opened.text;
        // The bad file is moved as it was, byte for byte, so whatever it held can still be looked
        // at.
        EXPECT_EQ(ReadWholeFile(path + ".bad"), before);
        EXPECT_TRUE(WaitingCallIds(*store).empty());
        std::vector<StoredCommand> batch = Batch(0, 1);
        EXPECT_TRUE(store->AppendBatch(batch).ok);
        // Closes the fresh store before its file is overwritten or cut.
        store.reset();

        // A second bad file goes beside the first, which stays.
        c.make(path);
        opened = CStationStore::Open(files, path, "", store);
        ASSERT_TRUE(opened.usable) << opened.text;
        EXPECT_EQ(opened.setAsidePath, path + ".bad-2");
        // The second file took the next free name; the first one must not have been overwritten.
        EXPECT_EQ(ReadWholeFile(path + ".bad"), before);
    }
}

struct UnusableCase {
    const char* name;
    void (*make)(const std::string& path);
};

// Unlike the files above, these are not moved aside. A fifo would block a plain open for reading
// until a writer comes, and /dev/zero never ends, so neither can be read to find out what it is.
// The read-only case is a sound store that merely cannot be written.
const UnusableCase kUnusable[] = {
    {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
    {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"link to a device",
     [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    {"read-only",
     [](const std::string& path) {
         {
             auto store = OpenAt(path);
             std::vector<StoredCommand> batch = Batch(0, 2);
             ASSERT_TRUE(store->AppendBatch(batch).ok);
         }
         ASSERT_EQ(chmod(path.c_str(), 0444), 0);
     }},
};

TEST(StoreFiles, AFileThatCannotBeAStoreLeavesItUnusableAndUntouched) {
    for (const UnusableCase& c : kUnusable) {
        SCOPED_TRACE(c.name);
        TempFolder folder("morlec-store");
        const std::string path = folder.File("morlec.db");
        c.make(path);
        // Taken after the case is set up, so the comparison at the end shows anything the opening
        // added, renamed or removed, a ".bad" file as well as a leftover WAL.
        const auto entries = folder.Entries();
        CPosixFs files;
        std::unique_ptr<CStationStore> store;
        const StoreOpenResult opened = CStationStore::Open(files, path, "", store);
        EXPECT_FALSE(opened.usable);
        EXPECT_FALSE(store);
        EXPECT_NE(opened.text.find(path), std::string::npos) << opened.text;
        EXPECT_EQ(opened.setAsidePath, "");
        EXPECT_EQ(folder.Entries(), entries);
    }
}

TEST(StoreSchema, AnEmptyFileBecomesTheCurrentVersion) {
    TempFolder folder("morlec-store");
    // SQLite takes a file of zero bytes as an empty database, so it is filled with the schema and
    // not set aside as damaged.
    const std::string path = folder.Write("morlec.db", "");
    { auto store = OpenAt(path); }
    std::unique_ptr<CDatabase> db;
    ASSERT_TRUE(CDatabase::Open(path, {}, db).Ok());
    int version = 0;
    ASSERT_TRUE(db->UserVersion(version).Ok());
    EXPECT_EQ(version, kStoreSchemaVersion);
    // Migrating again changes nothing.
    ASSERT_TRUE(StoreMigrate(*db, version).Ok());
    EXPECT_EQ(version, kStoreSchemaVersion);
}

// A done command's row goes; the next command must never get its id again, or the outbox,
// which knows the command it delivers by its id, would take the new one for the old.
TEST(StoreOutbox, AnIdIsNeverGivenTwice) {
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::OpenMemory(store).usable);
    std::vector<StoredCommand> first = Batch(0, 1);
    ASSERT_TRUE(store->AppendBatch(first).ok);
    // The table is now empty. A plain integer primary key in SQLite would start again at 1 here,
    // the id just used.
    ASSERT_TRUE(store->MarkDone(first[0].id).ok);
    std::vector<StoredCommand> next = Batch(1, 1);
    ASSERT_TRUE(store->AppendBatch(next).ok);
    EXPECT_GT(next[0].id, first[0].id);
}

// A store of the first version keeps its waiting commands, and their ids, when it is taken
// to the current one.
TEST(StoreSchema, AFirstVersionStoreKeepsItsWaitingCommands) {
    TempFolder folder("morlec-store");
    const std::string path = folder.File("morlec.db");
    {
        std::unique_ptr<CDatabase> db;
        ASSERT_TRUE(CDatabase::Open(path, {}, db).Ok());
        // The table is spelled out by hand, because opening a store now would create the current
        // schema. Its key has no AUTOINCREMENT, so the file itself keeps no record of the highest
        // id given.
        ASSERT_TRUE(
            db->Execute("CREATE TABLE outbox (id INTEGER PRIMARY KEY, kind INTEGER NOT NULL,"
                        " call_id TEXT NOT NULL, command TEXT NOT NULL,"
                        " queued_at INTEGER NOT NULL, tries INTEGER NOT NULL DEFAULT 0)")
                .Ok());
        ASSERT_TRUE(
            db->Execute("INSERT INTO outbox VALUES (7, 1, ':1021', '[send2()]', 5, 1)").Ok());
        ASSERT_TRUE(db->SetUserVersion(1).Ok());
    }
    auto store = OpenAt(path);
    ASSERT_TRUE(store);
    std::vector<StoredCommand> waiting;
    ASSERT_TRUE(store->ReadWaiting(0, 10, waiting).ok);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].id, 7);
    EXPECT_EQ(waiting[0].callId, ":1021");
    EXPECT_EQ(waiting[0].tries, 1);
    // With row 7 gone the table is empty again, so the next id exceeds 7 only if the migration
    // carried the highest id along.
    ASSERT_TRUE(store->MarkDone(7).ok);
    std::vector<StoredCommand> next = Batch(0, 1);
    ASSERT_TRUE(store->AppendBatch(next).ok);
    EXPECT_GT(next[0].id, 7);
}

// The rows of a store of the second version are no test pages once it is taken to the current
// one, and test pages are marked from then on.
TEST(StoreSchema, ASecondVersionStoresRowsReadAsNoTestPages) {
    TempFolder folder("morlec-store");
    const std::string path = folder.File("morlec.db");
    {
        auto store = OpenAt(path);
        ASSERT_TRUE(store);
        PageLogEntry row;
        row.at = 5;
        row.step = PageStep::kQueued;
        row.callId = ":1021";
        std::vector<PageLogEntry> rows{row};
        ASSERT_TRUE(store->Write(rows).ok);
    }
    {
        std::unique_ptr<CDatabase> db;
        ASSERT_TRUE(CDatabase::Open(path, {}, db).Ok());
        // Makes the older store out of a current one by taking away the column and setting the
        // version back. Whatever a later schema adds would have to be undone here too.
        ASSERT_TRUE(db->Execute("ALTER TABLE page_log DROP COLUMN test").Ok());
        ASSERT_TRUE(db->SetUserVersion(2).Ok());
    }
    auto store = OpenAt(path);
    ASSERT_TRUE(store);
    PageLogEntry test;
    test.at = 6;
    test.step = PageStep::kQueued;
    test.callId = ":test-6-1";
    test.test = true;
    std::vector<PageLogEntry> rows{test};
    ASSERT_TRUE(store->Write(rows).ok);
    std::vector<PageLogEntry> page;
    // Newest first: the test page written after the migration, then the old row, whose mark was
    // filled in by the migration.
    ASSERT_TRUE(store->Query({}, page).ok);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].callId, ":test-6-1");
    EXPECT_TRUE(page[0].test);
    EXPECT_EQ(page[1].callId, ":1021");
    EXPECT_FALSE(page[1].test);
}

}  // namespace
