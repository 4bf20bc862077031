#include "lib/utils/atomicfile.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/utils/utils.h"
#include "platform/fs/fs.h"

namespace {

std::atomic<unsigned> g_temporaryCount{0};

// Creates a file of a new name beside target. The process id keeps other processes' writers
// apart and the count this process's, so two writers of one target never share a file; a
// name left by a crashed process is skipped. temporary is set only when the file was made.
int CreateTemporary(IFsBackend& files, const std::string& target, std::string& temporary,
                    std::unique_ptr<IFsWriter>& file) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string name = target + "." + std::to_string(FsProcessId()) + "." +
                           std::to_string(g_temporaryCount.fetch_add(1)) + ".tmp";
        error = FsCreateNew(files, name, file);
        if (error == 0) temporary = std::move(name);
    }
    return error;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes a run of decimal digits from the front of text; nothing when there is none or it is
// too long to be a process id or a count.
std::optional<unsigned long> TakeNumber(std::string_view& text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 18) return std::nullopt;
    unsigned long number = 0;
    for (size_t i = 0; i < digits; ++i) number = number * 10 + (text[i] - '0');
    text.remove_prefix(digits);
    return number;
}

// The process id of a temporary file name "<name>.<process id>.<number>.tmp" of the target
// whose file name is name; nothing for any other name.
std::optional<uint32_t> TemporaryOwner(std::string_view entry, std::string_view name) {
    if (entry.size() <= name.size() + 1 || entry.substr(0, name.size()) != name ||
        entry[name.size()] != '.')
        return std::nullopt;
    std::string_view rest = entry.substr(name.size() + 1);
    const std::optional<unsigned long> pid = TakeNumber(rest);
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFF || rest.empty() || rest.front() != '.')
        return std::nullopt;
    rest.remove_prefix(1);
    if (!TakeNumber(rest) || rest != ".tmp") return std::nullopt;
    return static_cast<uint32_t>(*pid);
}

// Removes the temporary files of target that writers left when they were killed. Only a
// process that is gone gives up its files: a running one, also of another user, may still
// be writing and renaming its file. The folder is taken to be local, as the program's own
// folder is: process ids of another machine would mean nothing here.
void RemoveStaleTemporaries(IFsBackend& files, const std::string& target) {
    std::vector<std::string> entries;
    if (FsListFolder(files, FolderOf(target), entries) != 0) return;
    const std::string name = FileNameOf(target);
    const std::string prefix = FolderOf(target) + "/";
    for (const std::string& entry : entries) {
        const std::optional<uint32_t> owner = TemporaryOwner(entry, name);
        if (!owner || *owner == FsProcessId() || !FsProcessEnded(*owner)) continue;
        // Another writer may have removed it meanwhile; that is as good.
        FsRemove(files, prefix + entry);
    }
}

}  // namespace

CUtilsAtomicFile::CUtilsAtomicFile(IFsBackend& files, std::string target) : m_files(files) {
    std::optional<std::string> resolved = UtilsResolveLinks(files, target);
    if (!resolved) {
        m_error = errno;
        m_target = std::move(target);
        return;
    }
    m_target = std::move(*resolved);
    RemoveStaleTemporaries(files, m_target);
    m_error = CreateTemporary(files, m_target, m_temporary, m_file);
    m_ok = m_error == 0;
    FsStatus old;
    if (m_ok && FsStat(files, m_target, old) == 0 && old.kind == FsKind::kRegular)
        SetMode(old.mode);
}

CUtilsAtomicFile::~CUtilsAtomicFile() {
    m_file.reset();
    if (!m_committed && !m_temporary.empty()) FsRemove(m_files, m_temporary);
}

bool CUtilsAtomicFile::Fail(int error) {
    if (m_ok && m_error == 0) m_error = error;
    m_ok = false;
    return false;
}

std::string CUtilsAtomicFile::Reason() const {
    if (m_ok) return {};
    if (m_error == 0) return "write failed";
    return std::generic_category().message(m_error);
}

bool CUtilsAtomicFile::Write(std::string_view data) {
    if (!m_ok) return false;
    const int error = m_file->Write(data);
    return error == 0 || Fail(error);
}

bool CUtilsAtomicFile::SetMode(uint32_t mode) {
    if (!m_ok) return false;
    const int error = m_file->SetMode(mode & 07777);
    return error == 0 || Fail(error);
}

void CUtilsAtomicFile::SetTimes(const std::timespec& accessed, const std::timespec& modified) {
    m_accessed = accessed;
    m_modified = modified;
    m_hasTimes = true;
}

bool CUtilsAtomicFile::Commit() {
    if (!m_ok) return false;
    // The times go last, as every write renews them.
    if (m_hasTimes) {
        if (const int error = m_file->SetTimes(m_accessed, m_modified); error != 0)
            return Fail(error);
    }
    if (const int error = m_file->Sync(); error != 0) return Fail(error);
    const int closeError = m_file->Close();
    m_file.reset();
    if (closeError != 0) return Fail(closeError);
    if (const int error = FsRename(m_files, m_temporary, m_target); error != 0) return Fail(error);
    m_committed = true;
    // Some file systems cannot flush a folder; the file itself is on disk by then.
    FsSyncFolder(m_files, FolderOf(m_target));
    return true;
}

bool UtilsReplaceFile(IFsBackend& files, const std::string& path, std::string_view content,
                      std::string* reason) {
    CUtilsAtomicFile file(files, path);
    if (file.Write(content) && file.Commit()) return true;
    if (reason != nullptr) *reason = file.Reason();
    return false;
}
