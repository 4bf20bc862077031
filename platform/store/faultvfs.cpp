/*
 * Puts a SQLite VFS in front of the default one that passes file operations on and makes chosen
 * writes or syncs fail, so that a caller's handling of disk errors can be exercised. Open wraps
 * each real file in a FaultFile; SQLite then calls through its method table, where Write and Sync
 * first ask the owner's ShouldFail. FailAt sets which call fails, and its counters are shared by
 * the files opened through the same object. That object must outlive its connections, because the
 * VFS and each file hold plain pointers to it.
 */
#include "platform/store/faultvfs.h"

#include <cstring>
#include <string>

#include <sqlite3.h>

namespace {

// SQLite allocates this block itself from szOsFile, so no constructor runs and Open must set the
// fields. The real file sits in its own allocation because its size is known only at run time.
struct FaultFile {
    sqlite3_file base;  // first, so that SQLite's pointer is ours
    CFaultVfs* owner;
    sqlite3_file* real;
    // Kept per file, not shared, since the version and the entries follow the real file.
    sqlite3_io_methods methods;
};

struct FaultVfs {
    sqlite3_vfs vfs;  // first, as above
    sqlite3_vfs* real;
    CFaultVfs* owner;
};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->real;
}

// Frees the real file that Open allocated, even when its xClose reports an error; the wrapper's
// own memory is SQLite's to release.
int Close(sqlite3_file* file) {
    auto* wrapped = reinterpret_cast<FaultFile*>(file);
    int code = SQLITE_OK;
    if (wrapped->real->pMethods) code = wrapped->real->pMethods->xClose(wrapped->real);
    sqlite3_free(wrapped->real);
    return code;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}

// An injected failure returns before the real write, so none of that call's bytes reach the file.
// In database.cpp, SQLITE_FULL ends as DbProblem::kIo.
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (reinterpret_cast<FaultFile*>(file)->owner->ShouldFail(FaultKind::kWrite))
        return SQLITE_FULL;
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}

// Truncations are neither counted nor made to fail; only Write and Sync consult the owner.
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}

int Sync(sqlite3_file* file, int flags) {
    if (reinterpret_cast<FaultFile*>(file)->owner->ShouldFail(FaultKind::kSync)) {
        // An extended code: its low byte is SQLITE_IOERR, so ProblemOf turns it into kIo.
        return SQLITE_IOERR_FSYNC;
    }
    return Real(file)->pMethods->xSync(Real(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}

int Lock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xLock(Real(file), level);
}

int Unlock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xUnlock(Real(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}

int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}

int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

// Open installs the shared-memory calls only when the real file has version 2 or higher, so the
// real entries exist here.
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}

void ShmBarrier(sqlite3_file* file) {
    Real(file)->pMethods->xShmBarrier(Real(file));
}

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, pointer);
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = reinterpret_cast<FaultVfs*>(vfs);
    auto* wrapped = reinterpret_cast<FaultFile*>(file);
    // SQLite calls xClose after a failed xOpen if pMethods is set, so it stays null until the
    // wrapper is complete.
    wrapped->base.pMethods = nullptr;
    wrapped->owner = self->owner;
    wrapped->real = static_cast<sqlite3_file*>(sqlite3_malloc(self->real->szOsFile));
    if (!wrapped->real) return SQLITE_NOMEM;
    // Zeroed so that a null pMethods afterwards reliably means the real open set none.
    std::memset(wrapped->real, 0, static_cast<size_t>(self->real->szOsFile));
    const int code = self->real->xOpen(self->real, name, wrapped->real, flags, outFlags);
    if (code != SQLITE_OK || !wrapped->real->pMethods) {
        // A real xOpen may fail and still set its methods; such a file has to be closed before its
        // memory goes.
        if (wrapped->real->pMethods) wrapped->real->pMethods->xClose(wrapped->real);
        sqlite3_free(wrapped->real);
        wrapped->real = nullptr;
        return code != SQLITE_OK ? code : SQLITE_CANTOPEN;
    }
    // The wrapper offers what the real file offers (shared memory and memory maps with
    // version 2 and 3), nothing more.
    const sqlite3_io_methods* real = wrapped->real->pMethods;
    sqlite3_io_methods& methods = wrapped->methods;
    methods = sqlite3_io_methods{};
    methods.iVersion = real->iVersion;
    methods.xClose = Close;
    methods.xRead = Read;
    methods.xWrite = Write;
    methods.xTruncate = Truncate;
    methods.xSync = Sync;
    methods.xFileSize = FileSize;
    methods.xLock = Lock;
    methods.xUnlock = Unlock;
    methods.xCheckReservedLock = CheckReservedLock;
    methods.xFileControl = FileControl;
    methods.xSectorSize = SectorSize;
    methods.xDeviceCharacteristics = DeviceCharacteristics;
    if (real->iVersion >= 2) {
        methods.xShmMap = ShmMap;
        methods.xShmLock = ShmLock;
        methods.xShmBarrier = ShmBarrier;
        methods.xShmUnmap = ShmUnmap;
    }
    if (real->iVersion >= 3) {
        methods.xFetch = Fetch;
        methods.xUnfetch = Unfetch;
    }
    wrapped->base.pMethods = &methods;
    return SQLITE_OK;
}

// The real functions must receive their own VFS as first argument, not the wrapper, which has a
// different layout behind it.
sqlite3_vfs* RealVfs(sqlite3_vfs* vfs) {
    return reinterpret_cast<FaultVfs*>(vfs)->real;
}

// A directory sync requested here happens inside the real VFS and does not count as a kSync call.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return RealVfs(vfs)->xDelete(RealVfs(vfs), name, syncDir);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return RealVfs(vfs)->xAccess(RealVfs(vfs), name, flags, out);
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return RealVfs(vfs)->xFullPathname(RealVfs(vfs), name, size, out);
}

void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return RealVfs(vfs)->xDlOpen(RealVfs(vfs), name);
}

void DlError(sqlite3_vfs* vfs, int size, char* out) {
    RealVfs(vfs)->xDlError(RealVfs(vfs), size, out);
}

void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* name))(void) {
    return RealVfs(vfs)->xDlSym(RealVfs(vfs), handle, name);
}

void DlClose(sqlite3_vfs* vfs, void* handle) {
    RealVfs(vfs)->xDlClose(RealVfs(vfs), handle);
}

int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return RealVfs(vfs)->xRandomness(RealVfs(vfs), size, out);
}

int Sleep(sqlite3_vfs* vfs, int microseconds) {
    return RealVfs(vfs)->xSleep(RealVfs(vfs), microseconds);
}

int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return RealVfs(vfs)->xCurrentTime(RealVfs(vfs), out);
}

int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return RealVfs(vfs)->xGetLastError(RealVfs(vfs), size, out);
}

int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return RealVfs(vfs)->xCurrentTimeInt64(RealVfs(vfs), out);
}

// Gives each object its own name, the first being morlec-fault-1, so several can be registered at
// once.
std::atomic<int> g_serial{0};

}  // namespace

CFaultVfs::CFaultVfs() {
    sqlite3_initialize();
    m_name = "morlec-fault-" + std::to_string(++g_serial);
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    auto* vfs = new FaultVfs{};
    vfs->real = real;
    vfs->owner = this;
    // Version 2 makes SQLite consider xCurrentTimeInt64; the system-call entries of version 3 are
    // not offered.
    vfs->vfs.iVersion = 2;
    vfs->vfs.szOsFile = static_cast<int>(sizeof(FaultFile));
    vfs->vfs.mxPathname = real->mxPathname;
    // Points into m_name, which must not change while the VFS is registered.
    vfs->vfs.zName = m_name.c_str();
    vfs->vfs.xOpen = Open;
    vfs->vfs.xDelete = Delete;
    vfs->vfs.xAccess = Access;
    vfs->vfs.xFullPathname = FullPathname;
    vfs->vfs.xDlOpen = DlOpen;
    vfs->vfs.xDlError = DlError;
    vfs->vfs.xDlSym = DlSym;
    vfs->vfs.xDlClose = DlClose;
    vfs->vfs.xRandomness = Randomness;
    vfs->vfs.xSleep = Sleep;
    vfs->vfs.xCurrentTime = CurrentTime;
    vfs->vfs.xGetLastError = GetLastError;
    vfs->vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    m_vfs = &vfs->vfs;
    // The 0 leaves the system's VFS as default, so only connections that ask for this name get the
    // faults.
    sqlite3_vfs_register(m_vfs, 0);
}

CFaultVfs::~CFaultVfs() {
    // Unregistering comes first, because SQLite's list of VFSs links through the structure deleted
    // next.
    sqlite3_vfs_unregister(m_vfs);
    delete reinterpret_cast<FaultVfs*>(m_vfs);
}

// Counting restarts with this call: n is 1 for the next operation of that kind, and 0 turns
// injection off.
void CFaultVfs::FailAt(FaultKind kind, uint64_t n, bool sticky) {
    m_kind = static_cast<int>(kind);
    m_sticky = sticky;
    m_writes = 0;
    m_syncs = 0;
    m_failures = 0;
    m_failAt = n;
}

// With FailAt(kWrite, 3, false), writes 1 and 2 pass, write 3 fails and write 4 passes; with
// sticky true, write 4 and those after it fail too. Syncs pass throughout.
bool CFaultVfs::ShouldFail(FaultKind kind) {
    // Counted before the checks, so calls advance their counter even while no fault is set.
    const uint64_t count = kind == FaultKind::kWrite ? ++m_writes : ++m_syncs;
    const uint64_t at = m_failAt;
    if (at == 0 || static_cast<int>(kind) != m_kind) return false;
    if (count == at || (m_sticky && count > at)) {
        ++m_failures;
        return true;
    }
    return false;
}
