#pragma once

// The station's database behind a small interface of our own (SQLite inside): a database
// file opened with the file checks, statements with bound parameters, transactions. Texts
// go in and come out as the program's Latin-1; in the file they are UTF-8, so that sqlite3
// shows them as written.
//
// SQL reaches a statement only as a literal of the program (DbSql takes nothing else), and
// every value from outside goes in through a bound parameter.

#include <cstdint>
#include <memory>
#include <string>

// An SQL text fixed when the program is compiled.
class DbSql {
public:
    consteval DbSql(const char* text) : m_text(text) {}  // NOLINT: implicit on purpose
    const char* Text() const { return m_text; }

private:
    const char* m_text;
};

// Why a database could not be used.
enum class DbProblem {
    kNone,
    kFolder,     // the path is a folder
    kNotAFile,   // a FIFO, a device, a socket, or a link to one
    kGarbage,    // not a database of ours: its header is not SQLite's
    kTruncated,  // shorter than its own header says
    kReadOnly,   // the file or its folder cannot be written
    kBusy,       // another connection holds it
    kIo,         // a read, write or sync failed (a full disk among them)
};

// The result of every operation that can fail.
struct DbResult {
    DbProblem problem = DbProblem::kNone;
    std::string text;  // what failed, for a line of the diagnostics; empty on success
    bool Ok() const { return problem == DbProblem::kNone; }
};

enum class DbStep { kRow, kDone, kError };

class CDbStatement {
public:
    ~CDbStatement();
    CDbStatement(const CDbStatement&) = delete;
    CDbStatement& operator=(const CDbStatement&) = delete;

    // Parameters count from 1, as in the SQL text's ?1, ?2, ...
    void Bind(int index, int64_t value);
    void Bind(int index, const std::string& latin1);
    void BindNull(int index);
    // The next row; kError leaves the reason in error.
    DbStep Step(DbResult& error);
    // Columns count from 0.
    int64_t ColumnInt(int column) const;
    std::string ColumnText(int column) const;
    bool ColumnIsNull(int column) const;
    // Ready to run again, with its bindings cleared.
    void Reset();

private:
    friend class CDatabase;
    struct Impl;
    explicit CDbStatement(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

struct DbOpenOptions {
    // The name of a registered SQLite VFS (the fault-injecting one of tests); empty: the
    // system's.
    std::string vfs;
};

class CDatabase {
public:
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens the file at path, or makes it when nothing is there (with incremental
    // auto-vacuum), in WAL mode with synchronous=FULL. A path that is no regular file, or a file
    // that is not a database, is refused before SQLite touches it; nothing waits: a FIFO is never
    // opened, and a database another connection holds answers kBusy at once.
    static DbResult Open(const std::string& path, const DbOpenOptions& options,
                         std::unique_ptr<CDatabase>& db);
    // A database in memory, for tests.
    static DbResult OpenMemory(std::unique_ptr<CDatabase>& db);

    DbResult Execute(DbSql sql);
    DbResult Prepare(DbSql sql, std::unique_ptr<CDbStatement>& statement);
    // The statement of sql, prepared at its first use and kept by the database, reset with
    // its bindings cleared; for the statements a store runs again and again. It stays the
    // database's: the caller neither keeps nor deletes it, and uses one at a time.
    DbResult Cached(DbSql sql, CDbStatement*& statement);
    DbResult Begin();
    DbResult Commit();
    // Quietly nothing when no transaction is open (SQLite may have ended it on an error).
    void Rollback();
    DbResult UserVersion(int& version);
    DbResult SetUserVersion(int version);
    // The row id of the last insert of this connection.
    int64_t LastInsertId() const;
    // The rows the last statement changed.
    int64_t Changes() const;

private:
    struct Impl;
    explicit CDatabase(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The words of a problem for a line ("is a folder", "is not a database", ...).
const char* DbProblemText(DbProblem problem);
