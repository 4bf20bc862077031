/*
 * Checks the SQLite wrapper: which files CDatabase::Open refuses and with what problem, the
 * settings a new file gets, statements, transactions and failing writes. Open or OpenMemory hands
 * out the connection, Prepare a statement that is bound, stepped and read by column, and outcomes
 * come back as a DbResult with a problem and a text. The tests work in temporary folders or in
 * memory, so they share no database. Order of declaration matters throughout: statements come
 * after their connection, and the fault VFS before it, so that they are destroyed in the order
 * SQLite needs.
 */
#include "platform/store/database.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/store/faultvfs.h"
#include "tests/support/tempfolder.h"

namespace {

// A database with a table of a few pages, closed, so that its file holds everything.
void MakeDatabase(const std::string& path) {
    std::unique_ptr<CDatabase> db;
    ASSERT_TRUE(CDatabase::Open(path, {}, db).Ok());
    ASSERT_TRUE(db->Execute("CREATE TABLE t (v TEXT)").Ok());
    // Declared after db and so destroyed before it. When the last connection closes, SQLite moves
    // the write-ahead log into the main file, which the callers then cut or change.
    std::unique_ptr<CDbStatement> insert;
    ASSERT_TRUE(db->Prepare("INSERT INTO t VALUES (?1)", insert).Ok());
    // 200 rows of more than 100 characters make over 20,000 bytes, so the table needs several
    // pages of 4096 bytes and a cut file really lacks some.
    for (int i = 0; i < 200; ++i) {
        // A statement that has been stepped must be reset before SQLite accepts new values for it.
        insert->Reset();
        insert->Bind(1, std::string(100, 'x') + std::to_string(i));
        DbResult result;
        ASSERT_EQ(insert->Step(result), DbStep::kDone) << result.text;
    }
}

struct BadFileCase {
    const char* name;
    DbProblem problem;
    // Puts the bad thing at path.
    void (*make)(const TempFolder& folder, const std::string& path);
};

// The lambdas capture nothing, as they must to become plain function pointers. Those that write
// through folder use the name store.db, which has to stay the same as in the test below.
const BadFileCase kBadFiles[] = {
    {"folder", DbProblem::kFolder,
     [](const TempFolder&, const std::string& path) { std::filesystem::create_directory(path); }},
    {"fifo", DbProblem::kNotAFile,
     [](const TempFolder&, const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"link to a device", DbProblem::kNotAFile,
     [](const TempFolder&, const std::string& path) {
         // Reading /dev/zero never reaches an end, so the kind of the link's target has to be
         // known before any content is read.
         std::filesystem::create_symlink("/dev/zero", path);
     }},
    {"link to a folder", DbProblem::kFolder,
     [](const TempFolder& folder, const std::string& path) {
         std::filesystem::create_directory(folder.File("sub"));
         std::filesystem::create_symlink(folder.File("sub"), path);
     }},
    {"link to nothing", DbProblem::kNotAFile,
     [](const TempFolder& folder, const std::string& path) {
         std::filesystem::create_symlink(folder.File("missing"), path);
     }},
    {"garbage", DbProblem::kGarbage,
     [](const TempFolder& folder, const std::string&) {
         folder.Write("store.db", std::string(8192, '\x5A'));
     }},
    {"a short piece of garbage", DbProblem::kGarbage,
     [](const TempFolder& folder, const std::string&) { folder.Write("store.db", "hello"); }},
    {"a header cut short", DbProblem::kTruncated,
     [](const TempFolder& folder, const std::string&) {
         // The length 16 keeps the zero byte that ends SQLite's magic text. The 19 bytes written
         // begin like a database but are far short of its 100-byte header.
         folder.Write("store.db", std::string("SQLite format 3\0", 16) + "abc");
     }},
    {"a file cut inside a page", DbProblem::kTruncated,
     [](const TempFolder&, const std::string& path) {
         MakeDatabase(path);
         // Half of a whole number of 4096-byte pages is a multiple of 2048, so 100 bytes more
         // always ends inside a page.
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 + 100);
     }},
    {"a file cut at a page", DbProblem::kTruncated,
     [](const TempFolder&, const std::string& path) {
         MakeDatabase(path);
         // The first page stays whole, so the header reads well; the loss shows in its page count,
         // which is higher than the one page left.
         std::filesystem::resize_file(path, 4096);
     }},
    {"a damaged page size", DbProblem::kGarbage,
     [](const TempFolder&, const std::string& path) {
         MakeDatabase(path);
         std::string bytes = ReadWholeFile(path);
         // Bytes 16 and 17 of the header hold the page size, high byte first. 0x0300 is 768, which
         // is not a power of two and so no valid size.
         bytes[16] = 0x03;
         bytes[17] = 0x00;
         WriteWholeFile(path, bytes);
     }},
    {"read-only file", DbProblem::kReadOnly,
     [](const TempFolder&, const std::string& path) {
         MakeDatabase(path);
         ASSERT_EQ(chmod(path.c_str(), 0444), 0);
     }},
};

TEST(DatabaseOpen, RefusesEveryBadFileWithItsProblemAndLeavesItAsItWas) {
    for (const BadFileCase& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        TempFolder folder("morlec-db");
        const std::string path = folder.File("store.db");
        bad.make(folder, path);
        std::error_code error;
        // symlink_status does not follow links, so a link has to remain a link. Bytes are compared
        // for regular files only, since reading the fifo would block and reading the device would
        // not end.
        const auto before = std::filesystem::symlink_status(path, error).type();
        const std::string bytesBefore =
            before == std::filesystem::file_type::regular ? ReadWholeFile(path) : "";
        std::unique_ptr<CDatabase> db;
        const DbResult result = CDatabase::Open(path, {}, db);
        EXPECT_EQ(result.problem, bad.problem) << result.text;
        EXPECT_FALSE(db);
        EXPECT_NE(result.text.find(path), std::string::npos) << result.text;
        EXPECT_EQ(std::filesystem::symlink_status(path, error).type(), before);
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(ReadWholeFile(path), bytesBefore);
        }
        // The log of MakeDatabase went away when its connection closed, so one found here would
        // come from the refused Open.
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

TEST(DatabaseOpen, MakesANewFileOrTakesAnEmptyOneInWalModeWithFullSyncAndIncrementalVacuum) {
    // SQLite takes a file of zero length as a new database, so both starts must end with the same
    // settings.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "no file");
        TempFolder folder("morlec-db");
        const std::string path = folder.File("store.db");
        if (empty) folder.Write("store.db", "");
        std::unique_ptr<CDatabase> db;
        const DbResult result = CDatabase::Open(path, {}, db);
        ASSERT_TRUE(result.Ok()) << result.text;
        std::unique_ptr<CDbStatement> pragma;
        ASSERT_TRUE(db->Prepare("PRAGMA journal_mode", pragma).Ok());
        DbResult step;
        ASSERT_EQ(pragma->Step(step), DbStep::kRow);
        EXPECT_EQ(pragma->ColumnText(0), "wal");
        // This setting belongs to the connection and is not stored in the file, so it can only be
        // read through db itself.
        ASSERT_TRUE(db->Prepare("PRAGMA synchronous", pragma).Ok());
        ASSERT_EQ(pragma->Step(step), DbStep::kRow);
        EXPECT_EQ(pragma->ColumnInt(0), 2);  // FULL
        // Taken before WAL, so that pruning gives the file's space back; it stays once a
        // table is there.
        ASSERT_TRUE(db->Execute("CREATE TABLE t (x)").Ok());
        ASSERT_TRUE(db->Prepare("PRAGMA auto_vacuum", pragma).Ok());
        ASSERT_EQ(pragma->Step(step), DbStep::kRow);
        EXPECT_EQ(pragma->ColumnInt(0), 2);  // INCREMENTAL
    }
}

TEST(DatabaseOpen, AFileHeldByAnotherWriterAnswersBusyAtOnce) {
    TempFolder folder("morlec-db");
    const std::string path = folder.File("store.db");
    std::unique_ptr<CDatabase> first;
    std::unique_ptr<CDatabase> second;
    ASSERT_TRUE(CDatabase::Open(path, {}, first).Ok());
    ASSERT_TRUE(first->Execute("CREATE TABLE t (v)").Ok());
    ASSERT_TRUE(CDatabase::Open(path, {}, second).Ok());
    ASSERT_TRUE(first->Begin().Ok());
    // The first connection has written nothing yet, so its Begin must already take the write lock.
    // With SQLite's plain deferred BEGIN both would succeed, and the clash would come only at a
    // later write.
    EXPECT_EQ(second->Begin().problem, DbProblem::kBusy);
    ASSERT_TRUE(first->Commit().Ok());
    EXPECT_TRUE(second->Begin().Ok());
    second->Rollback();
}

TEST(DatabaseStatements, BoundTextsAreStoredAsTheyAreAndComeBackAsLatin1) {
    std::unique_ptr<CDatabase> db;
    ASSERT_TRUE(CDatabase::OpenMemory(db).Ok());
    ASSERT_TRUE(db->Execute("CREATE TABLE t (v TEXT, n INTEGER)").Ok());
    // The C stands in a literal of its own because a hex escape takes in every hex digit that
    // follows it. The length 13 keeps the embedded zero and the word after it.
    const std::string texts[] = {
        "St\xF6rung Pumpe \xB0"
        "C",
        "x'); DROP TABLE t; --",
        std::string("with a \0 zero", 13),
        "",
    };
    std::unique_ptr<CDbStatement> insert;
    ASSERT_TRUE(db->Prepare("INSERT INTO t VALUES (?1, ?2)", insert).Ok());
    int64_t n = 0;
    for (const std::string& text : texts) {
        insert->Reset();
        insert->Bind(1, text);
        // Numbers the rows from 0 in the order of texts, which is the order the select below
        // returns them in.
        insert->Bind(2, n++);
        DbResult result;
        ASSERT_EQ(insert->Step(result), DbStep::kDone) << result.text;
    }
    std::unique_ptr<CDbStatement> select;
    ASSERT_TRUE(db->Prepare("SELECT v, n, length(v) FROM t ORDER BY n", select).Ok());
    DbResult result;
    for (const std::string& text : texts) {
        ASSERT_EQ(select->Step(result), DbStep::kRow);
        EXPECT_EQ(select->ColumnText(0), text);
    }
    // No row beyond the four: the text with DROP TABLE was stored as a value and not run.
    EXPECT_EQ(select->Step(result), DbStep::kDone);
    // In the file the texts are UTF-8: the o with diaeresis takes two bytes.
    std::unique_ptr<CDbStatement> bytes;
    ASSERT_TRUE(db->Prepare("SELECT hex(v) FROM t WHERE n = 0", bytes).Ok());
    ASSERT_EQ(bytes->Step(result), DbStep::kRow);
    // Ten hex digits are five bytes: 53 74 for "St", C3 B6 for the Latin-1 byte F6, and 72 for
    // "r".
    EXPECT_EQ(bytes->ColumnText(0).substr(0, 10), "5374C3B672");
}

TEST(DatabaseTransactions, ARollbackUndoesAndAVersionIsKept) {
    TempFolder folder("morlec-db");
    const std::string path = folder.File("store.db");
    {
        // Closed at the end of this block, so the checks after it read what the file holds and not
        // the state of this connection.
        std::unique_ptr<CDatabase> db;
        ASSERT_TRUE(CDatabase::Open(path, {}, db).Ok());
        ASSERT_TRUE(db->Execute("CREATE TABLE t (v)").Ok());
        ASSERT_TRUE(db->Begin().Ok());
        ASSERT_TRUE(db->Execute("INSERT INTO t VALUES (1)").Ok());
        db->Rollback();
        db->Rollback();  // nothing open: nothing happens
        ASSERT_TRUE(db->Begin().Ok());
        ASSERT_TRUE(db->Execute("INSERT INTO t VALUES (2)").Ok());
        ASSERT_TRUE(db->Commit().Ok());
        ASSERT_TRUE(db->SetUserVersion(7).Ok());
    }
    std::unique_ptr<CDatabase> db;
    ASSERT_TRUE(CDatabase::Open(path, {}, db).Ok());
    int version = 0;
    ASSERT_TRUE(db->UserVersion(version).Ok());
    EXPECT_EQ(version, 7);
    std::unique_ptr<CDbStatement> select;
    ASSERT_TRUE(db->Prepare("SELECT group_concat(v) FROM t", select).Ok());
    DbResult result;
    ASSERT_EQ(select->Step(result), DbStep::kRow);
    // Had the rollback kept the first insert, the list would be "1,2".
    EXPECT_EQ(select->ColumnText(0), "2");
}

TEST(DatabaseFaultVfs, CountsWritesAndSyncsAndFailsTheChosenOne) {
    TempFolder folder("morlec-db");
    // Declared before db so that it outlives the connection, which goes through this VFS until it
    // has closed.
    CFaultVfs vfs;
    DbOpenOptions options;
    options.vfs = vfs.Name();
    std::unique_ptr<CDatabase> db;
    ASSERT_TRUE(CDatabase::Open(folder.File("store.db"), options, db).Ok());
    ASSERT_TRUE(db->Execute("CREATE TABLE t (v)").Ok());
    // Position 0 makes no call fail and starts the counts again; otherwise the syncs of the CREATE
    // TABLE commit would be counted below.
    vfs.FailAt(FaultKind::kWrite, 0, false);
    ASSERT_TRUE(db->Execute("INSERT INTO t VALUES (1)").Ok());
    // One commit of WAL mode with synchronous=FULL: the frames, then one sync.
    EXPECT_GE(vfs.Writes(), 1u);
    EXPECT_EQ(vfs.Syncs(), 1u);

    struct Case {
        FaultKind kind;
        bool sticky;
    };
    for (const Case& c : {Case{FaultKind::kWrite, true}, Case{FaultKind::kSync, false}}) {
        SCOPED_TRACE(c.kind == FaultKind::kWrite ? "write" : "sync");
        // Position 1 is the next call of that kind, so the insert meets the fault at its first
        // write or at its sync.
        vfs.FailAt(c.kind, 1, c.sticky);
        const DbResult failed = db->Execute("INSERT INTO t VALUES (2)");
        EXPECT_EQ(failed.problem, DbProblem::kIo) << failed.text;
        EXPECT_EQ(vfs.Failures(), 1u);
        // Clears a transaction that the failed statement may have left open; with none open it
        // does nothing.
        db->Rollback();
        // Turned off before the next round, and after the last one before db closes, because
        // closing writes the log back into the file.
        vfs.FailAt(c.kind, 0, false);
    }
}

}  // namespace
