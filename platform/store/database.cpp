#include "platform/store/database.h"

#include <unordered_map>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/latin1.h"

struct CDbStatement::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
};

struct CDatabase::Impl {
    sqlite3* db = nullptr;
    // The statements prepared once, by the address of their literal.
    std::unordered_map<const char*, std::unique_ptr<CDbStatement>> cache;
};

namespace {

DbProblem ProblemOf(int code) {
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return DbProblem::kNone;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DbProblem::kBusy;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return DbProblem::kReadOnly;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return DbProblem::kGarbage;
        default:
            return DbProblem::kIo;
    }
}

DbResult Failure(sqlite3* db, int code, const char* what) {
    DbResult result;
    result.problem = ProblemOf(code);
    if (result.problem == DbProblem::kNone) result.problem = DbProblem::kIo;
    result.text = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return result;
}

DbResult Refused(DbProblem problem, const std::string& path) {
    return {problem, path + ": " + DbProblemText(problem)};
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

uint32_t BigEndian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Looks at what is at path before SQLite opens it: SQLite would wait on a FIFO, read a
// device without end and take a foreign file for a damaged database only when it first
// reads it.
DbResult CheckFile(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) return {DbProblem::kIo, path + ": " + std::strerror(errno)};
        if (access(FolderOf(path).c_str(), W_OK) != 0) return Refused(DbProblem::kReadOnly, path);
        return {};
    }
    if (S_ISLNK(status.st_mode) && stat(path.c_str(), &status) != 0) {
        return {DbProblem::kNotAFile, path + ": a link to nothing (" + std::strerror(errno) + ")"};
    }
    if (S_ISDIR(status.st_mode)) return Refused(DbProblem::kFolder, path);
    if (!S_ISREG(status.st_mode)) return Refused(DbProblem::kNotAFile, path);
    // The write bits count even for a user the system lets write anyway (root): a file
    // someone made read-only is not ours to change.
    if ((status.st_mode & 0222) == 0) return Refused(DbProblem::kReadOnly, path);
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EROFS || errno == EPERM) {
            return Refused(DbProblem::kReadOnly, path);
        }
        return {DbProblem::kIo, path + ": " + std::strerror(errno)};
    }
    unsigned char header[100];
    const ssize_t got = pread(fd, header, sizeof header, 0);
    close(fd);
    if (got < 0) return {DbProblem::kIo, path + ": " + std::strerror(errno)};
    if (access(FolderOf(path).c_str(), W_OK) != 0) return Refused(DbProblem::kReadOnly, path);
    if (got == 0) return {};                         // an empty file becomes a new database
    static const char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    const size_t compared = static_cast<size_t>(got) < sizeof kMagic ? got : sizeof kMagic;
    if (std::memcmp(header, kMagic, compared) != 0) return Refused(DbProblem::kGarbage, path);
    if (got < static_cast<ssize_t>(sizeof header)) return Refused(DbProblem::kTruncated, path);
    uint32_t pageSize = BigEndian(header + 16, 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        return Refused(DbProblem::kGarbage, path);
    }
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size % pageSize != 0) return Refused(DbProblem::kTruncated, path);
    // The page count of the header is valid when the change counter equals the version
    // that wrote it; a file shorter than that lost its end. Not while its WAL holds frames:
    // a checkpoint that wrote the header and failed before the pages it counts (a write
    // refused at a close) leaves the file short, and SQLite reads those pages from the WAL.
    struct stat wal {};
    const bool walHoldsFrames = stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
    if (!walHoldsFrames && BigEndian(header + 24, 4) == BigEndian(header + 92, 4)) {
        const uint64_t pages = BigEndian(header + 28, 4);
        if (pages * pageSize > size) return Refused(DbProblem::kTruncated, path);
    }
    return {};
}

DbResult Configure(sqlite3* db, const std::string& path) {
    // SQLite keeps the database's text as UTF-8 and compares it as such: the extended codes
    // tell a full disk from another error.
    sqlite3_extended_result_codes(db, 1);
    // A first read of the schema: a damaged header shows here, before anything is written.
    long tables = -1;
    int code = sqlite3_exec(
        db, "SELECT count(*) FROM sqlite_schema",
        [](void* out, int, char** values, char**) {
            *static_cast<long*>(out) = values[0] ? std::strtol(values[0], nullptr, 10) : -1;
            return 0;
        },
        &tables, nullptr);
    if (code != SQLITE_OK) return Failure(db, code, path.c_str());
    // Space freed by a deletion goes back to the file in small steps. SQLite takes the
    // setting only for a database without tables and before it turns to WAL, so a new one
    // gets it here and a file of another program is left as it is.
    if (tables == 0) {
        code = sqlite3_exec(db, "PRAGMA auto_vacuum=INCREMENTAL", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) return Failure(db, code, path.c_str());
    }
    code = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failure(db, code, path.c_str());
    // The WAL is cut back to 64 MiB after each checkpoint, so that a burst of rows leaves no
    // gigabytes of it behind.
    code = sqlite3_exec(db, "PRAGMA journal_size_limit=67108864", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failure(db, code, path.c_str());
    // FULL: a commit reaches the disk before it returns, so a power loss keeps it.
    code = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failure(db, code, path.c_str());
    code = sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failure(db, code, path.c_str());
    return {};
}

}  // namespace

const char* DbProblemText(DbProblem problem) {
    switch (problem) {
        case DbProblem::kNone:
            return "no problem";
        case DbProblem::kFolder:
            return "is a folder";
        case DbProblem::kNotAFile:
            return "is no regular file";
        case DbProblem::kGarbage:
            return "is not a database";
        case DbProblem::kTruncated:
            return "is truncated";
        case DbProblem::kReadOnly:
            return "cannot be written";
        case DbProblem::kBusy:
            return "is in use";
        case DbProblem::kIo:
            return "cannot be read or written";
    }
    return "unknown problem";
}

// ---- Statements ---------------------------------------------------------------------------

CDbStatement::CDbStatement(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CDbStatement::~CDbStatement() {
    sqlite3_finalize(m_impl->statement);
}

void CDbStatement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(m_impl->statement, index, value);
}

void CDbStatement::Bind(int index, const std::string& latin1) {
    const std::string utf8 = TextLatin1ToUtf8(latin1);
    sqlite3_bind_text(m_impl->statement, index, utf8.data(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

void CDbStatement::BindNull(int index) {
    sqlite3_bind_null(m_impl->statement, index);
}

DbStep CDbStatement::Step(DbResult& error) {
    const int code = sqlite3_step(m_impl->statement);
    if (code == SQLITE_ROW) return DbStep::kRow;
    if (code == SQLITE_DONE) return DbStep::kDone;
    error = Failure(m_impl->db, code, "statement");
    return DbStep::kError;
}

int64_t CDbStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(m_impl->statement, column);
}

std::string CDbStatement::ColumnText(int column) const {
    const auto* text =
        reinterpret_cast<const char*>(sqlite3_column_text(m_impl->statement, column));
    if (!text) return {};
    const int size = sqlite3_column_bytes(m_impl->statement, column);
    return TextUtf8ToLatin1(std::string_view(text, static_cast<size_t>(size)));
}

bool CDbStatement::ColumnIsNull(int column) const {
    return sqlite3_column_type(m_impl->statement, column) == SQLITE_NULL;
}

void CDbStatement::Reset() {
    sqlite3_reset(m_impl->statement);
    sqlite3_clear_bindings(m_impl->statement);
}

// ---- The database -------------------------------------------------------------------------

CDatabase::CDatabase(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CDatabase::~CDatabase() {
    m_impl->cache.clear();
    sqlite3_close_v2(m_impl->db);
}

DbResult CDatabase::Open(const std::string& path, const DbOpenOptions& options,
                         std::unique_ptr<CDatabase>& db) {
    db.reset();
    DbResult checked = CheckFile(path);
    if (!checked.Ok()) return checked;
    sqlite3* handle = nullptr;
    const int code =
        sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        options.vfs.empty() ? nullptr : options.vfs.c_str());
    auto impl = std::make_unique<Impl>();
    impl->db = handle;
    std::unique_ptr<CDatabase> opened(new CDatabase(std::move(impl)));
    if (code != SQLITE_OK) return Failure(handle, code, path.c_str());
    DbResult configured = Configure(handle, path);
    if (!configured.Ok()) return configured;
    db = std::move(opened);
    return {};
}

DbResult CDatabase::OpenMemory(std::unique_ptr<CDatabase>& db) {
    db.reset();
    sqlite3* handle = nullptr;
    const int code =
        sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto impl = std::make_unique<Impl>();
    impl->db = handle;
    std::unique_ptr<CDatabase> opened(new CDatabase(std::move(impl)));
    if (code != SQLITE_OK) return Failure(handle, code, ":memory:");
    sqlite3_extended_result_codes(handle, 1);
    db = std::move(opened);
    return {};
}

DbResult CDatabase::Execute(DbSql sql) {
    // A text of several statements runs as it is; one statement is prepared once.
    if (std::strchr(sql.Text(), ';') != nullptr) {
        const int code = sqlite3_exec(m_impl->db, sql.Text(), nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) return Failure(m_impl->db, code, "statement");
        return {};
    }
    CDbStatement* statement = nullptr;
    DbResult result = Cached(sql, statement);
    if (!result.Ok()) return result;
    DbStep step;
    while ((step = statement->Step(result)) == DbStep::kRow) {
    }
    // Reset at once: a statement left stepped would hold its read of the file.
    statement->Reset();
    if (step == DbStep::kError) return result;
    return {};
}

DbResult CDatabase::Cached(DbSql sql, CDbStatement*& statement) {
    statement = nullptr;
    auto found = m_impl->cache.find(sql.Text());
    if (found == m_impl->cache.end()) {
        std::unique_ptr<CDbStatement> prepared;
        DbResult result = Prepare(sql, prepared);
        if (!result.Ok()) return result;
        found = m_impl->cache.emplace(sql.Text(), std::move(prepared)).first;
    }
    statement = found->second.get();
    statement->Reset();
    return {};
}

DbResult CDatabase::Prepare(DbSql sql, std::unique_ptr<CDbStatement>& statement) {
    statement.reset();
    sqlite3_stmt* prepared = nullptr;
    const int code = sqlite3_prepare_v3(m_impl->db, sql.Text(), -1, SQLITE_PREPARE_PERSISTENT,
                                        &prepared, nullptr);
    if (code != SQLITE_OK) return Failure(m_impl->db, code, "prepare");
    auto impl = std::make_unique<CDbStatement::Impl>();
    impl->db = m_impl->db;
    impl->statement = prepared;
    statement.reset(new CDbStatement(std::move(impl)));
    return {};
}

DbResult CDatabase::Begin() {
    return Execute("BEGIN IMMEDIATE");
}

DbResult CDatabase::Commit() {
    return Execute("COMMIT");
}

void CDatabase::Rollback() {
    if (!sqlite3_get_autocommit(m_impl->db)) {
        sqlite3_exec(m_impl->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

DbResult CDatabase::UserVersion(int& version) {
    version = 0;
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(m_impl->db, "PRAGMA user_version", -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            version = sqlite3_column_int(statement, 0);
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_OK) return Failure(m_impl->db, code, "user_version");
    return {};
}

DbResult CDatabase::SetUserVersion(int version) {
    // A pragma takes no bound parameter; the number is the program's own, never outside text.
    const std::string sql = "PRAGMA user_version=" + std::to_string(version);
    const int code = sqlite3_exec(m_impl->db, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failure(m_impl->db, code, "user_version");
    return {};
}

int64_t CDatabase::LastInsertId() const {
    return sqlite3_last_insert_rowid(m_impl->db);
}

int64_t CDatabase::Changes() const {
    return sqlite3_changes64(m_impl->db);
}
