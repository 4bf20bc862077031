#include "platform/fs/fs.h"

#include <atomic>

#include "platform/fs/fsbackend.h"

namespace {

// Empty while the system's files are in use.
std::atomic<FsBackend*> g_backend{nullptr};

}  // namespace

FsBackend& FsCurrentBackend() {
    FsBackend* backend = g_backend.load(std::memory_order_acquire);
    return backend != nullptr ? *backend : FsSystemBackend();
}

void FsSetBackend(FsBackend* backend) {
    g_backend.store(backend, std::memory_order_release);
}

FsBackendScope::FsBackendScope(FsBackend& backend)
    : m_previous(g_backend.exchange(&backend, std::memory_order_acq_rel)) {}

FsBackendScope::~FsBackendScope() {
    g_backend.store(m_previous, std::memory_order_release);
}

int FsOpenRead(const std::string& path, std::unique_ptr<FsReader>& file) {
    return FsCurrentBackend().OpenRead(path, file);
}

int FsCreateNew(const std::string& path, std::unique_ptr<FsWriter>& file) {
    return FsCurrentBackend().CreateNew(path, file);
}

int FsStat(const std::string& path, FsStatus& status) {
    return FsCurrentBackend().Stat(path, status);
}

int FsStatLink(const std::string& path, FsStatus& status) {
    return FsCurrentBackend().StatLink(path, status);
}

int FsReadLink(const std::string& path, std::string& target) {
    return FsCurrentBackend().ReadLink(path, target);
}

int FsRename(const std::string& from, const std::string& to) {
    return FsCurrentBackend().Rename(from, to);
}

int FsRemove(const std::string& path) {
    return FsCurrentBackend().Remove(path);
}

int FsMakeFolder(const std::string& path) {
    return FsCurrentBackend().MakeFolder(path);
}

int FsListFolder(const std::string& path, std::vector<std::string>& names) {
    return FsCurrentBackend().ListFolder(path, names);
}

int FsSyncFolder(const std::string& path) {
    return FsCurrentBackend().SyncFolder(path);
}

int FsLockFolder(const std::string& path, std::unique_ptr<FsLock>& lock) {
    return FsCurrentBackend().LockFolder(path, lock);
}

std::optional<std::string> FsFindFirst(const std::string& pattern) {
    return FsCurrentBackend().FindFirst(pattern);
}
