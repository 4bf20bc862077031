/*
 * Keeps a tree of files, folders and devices as one flat map from a normalised path to a shared
 * node. A path call takes the backend's mutex, turns its path into a key with KeyOf and looks the
 * node up with Find; what makes a new name also asks CheckFolderOf whether its folder is there.
 * Open readers and writers share the node and not the name, so they go on working when the map
 * entry moves or goes. They and the folder locks hold a reference to the backend and use its
 * mutex, so the backend must outlive them. The mutex is not recursive: the private helpers expect
 * it held and never take it.
 */
#include "platform/fs/memoryfs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace {

constexpr uint32_t kFileMode = 0644;  // 0666 less the usual umask 022
constexpr uint32_t kFolderMode = 0755;

bool IsRoot(const std::string& key) {
    return key.empty() || key == "/";
}

// A path as the key of the map: its parts joined by '/', behind a '/' for an absolute path.
// "/" is the root and "" the working folder.
std::string KeyOf(const std::string& path) {
    // The parts are views into path and stay valid only because path outlives this call.
    // "/a//b/../c/." gives the parts a, b, then a alone after "..", then c, and so the key "/a/c".
    std::vector<std::string_view> parts;
    const std::string_view text = path;
    size_t position = 0;
    while (position <= text.size()) {
        size_t end = text.find('/', position);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(position, end - position);
        if (part == "..") {
            // At the root there is nothing left to take away, so "/../a" is "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        position = end + 1;
    }
    std::string key = !text.empty() && text.front() == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) key += '/';
        key += parts[i];
    }
    return key;
}

// The folder that holds a key that is no root.
std::string FolderOf(const std::string& key) {
    // "/a/b" gives "/a", "/a" gives "/" and "a" gives "".
    const size_t slash = key.rfind('/');
    if (slash == std::string::npos) return "";
    // Without this case "/a" would give the empty key, which is the working folder and not the
    // root.
    if (slash == 0) return "/";
    return key.substr(0, slash);
}

std::string NameOf(const std::string& key) {
    const size_t slash = key.rfind('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

// * stands for any run of characters and ? for one; a leading dot is no exception.
bool Matches(std::string_view pattern, std::string_view name) {
    size_t p = 0;
    size_t n = 0;
    // Where the last * stood in the pattern, and the place in the name from which the rest of the
    // pattern was last tried.
    size_t star = std::string_view::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // A mismatch after a * lets that * take one character more and tries the rest again.
            // With "*ab" on "aab" the first try matches a and fails on the second a; the next one
            // starts at index 1 and matches "ab" to the end.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

// What a key of the map stands for. A node does not know its own path, so a rename leaves it
// untouched, inode included. Its fields are guarded by the backend's mutex.
struct FsMemoryBackend::Node {
    FsKind kind = FsKind::kRegular;
    std::string bytes;
    uint32_t mode = kFileMode;
    std::timespec accessed{};
    std::timespec modified{};
    uint64_t inode = 0;

    FsStatus Status() const {
        FsStatus status;
        status.kind = kind;
        // Folders and devices report size 0, so a device's size says nothing about how much can be
        // read from it.
        status.size = kind == FsKind::kRegular ? bytes.size() : 0;
        status.mode = mode;
        status.accessed = accessed;
        status.modified = modified;
        // All nodes are on one device, so the inode alone tells two of them apart.
        status.device = 1;
        status.inode = inode;
        return status;
    }
};

// Reads the file it was opened on, also after that file was renamed or replaced, as an open
// file of the system does.
class FsMemoryBackend::Reader : public IFsReader {
public:
    Reader(FsMemoryBackend& files, std::shared_ptr<Node> node)
        : m_files(files), m_node(std::move(node)) {}

    int Status(FsStatus& status) override {
        std::lock_guard<std::mutex> lock(m_files.m_mutex);
        status = m_node->Status();
        return 0;
    }

    int Read(char* buffer, size_t size, size_t& got) override {
        std::lock_guard<std::mutex> lock(m_files.m_mutex);
        got = 0;
        if (m_node->kind == FsKind::kFolder) return EISDIR;
        // A device gives zero bytes without end, as /dev/zero does.
        if (m_node->kind == FsKind::kOther) {
            std::fill_n(buffer, size, '\0');
            got = size;
            return 0;
        }
        const std::string& bytes = m_node->bytes;
        // At the end got stays 0, and 0 bytes with result 0 is how the caller sees the end. Ten
        // bytes read four at a time come as 4, 4, 2 and then 0.
        if (m_offset < bytes.size()) got = std::min(size, bytes.size() - m_offset);
        std::copy_n(bytes.data() + m_offset, got, buffer);
        m_offset += got;
        return 0;
    }

private:
    FsMemoryBackend& m_files;
    std::shared_ptr<Node> m_node;
    size_t m_offset = 0;
};

// Appends to the node that CreateNew put into the map, so readers see the bytes at once, without
// Sync or Close. After Close the calls answer EBADF.
class FsMemoryBackend::Writer : public IFsWriter {
public:
    Writer(FsMemoryBackend& files, std::shared_ptr<Node> node)
        : m_files(files), m_node(std::move(node)) {}

    int Write(std::string_view data) override {
        std::lock_guard<std::mutex> lock(m_files.m_mutex);
        if (m_closed) return EBADF;
        // A full disk takes what still fits, as the system's write does, then refuses.
        const size_t room = m_files.RoomLeft();
        // With a limit of 10 bytes and 8 in use, "abcd" leaves "ab" in the file and answers
        // ENOSPC, so a failed write can still have changed the file.
        const bool fits = data.size() <= room;
        m_node->bytes.append(data.substr(0, fits ? data.size() : room));
        m_node->modified = m_files.Now();
        return fits ? 0 : ENOSPC;
    }

    int SetMode(uint32_t mode) override {
        std::lock_guard<std::mutex> lock(m_files.m_mutex);
        if (m_closed) return EBADF;
        // Only the permission bits are kept: 0100644 becomes 0644.
        m_node->mode = mode & 07777;
        return 0;
    }

    int SetTimes(const std::timespec& accessed, const std::timespec& modified) override {
        std::lock_guard<std::mutex> lock(m_files.m_mutex);
        if (m_closed) return EBADF;
        // A later Write sets the modified time to now again, so times that are to last must be set
        // after the last Write.
        m_node->accessed = accessed;
        m_node->modified = modified;
        return 0;
    }

    int Sync() override {
        std::lock_guard<std::mutex> lock(m_files.m_mutex);
        if (m_closed) return EBADF;
        // The bytes are in the node already; the count is what lets a test see that the caller
        // synced.
        ++m_files.m_syncs;
        return 0;
    }

    // Takes no lock itself, because Sync does and a second lock in the same thread would hang.
    int SyncData() override { return Sync(); }

    int Close() override {
        std::lock_guard<std::mutex> lock(m_files.m_mutex);
        if (m_closed) return EBADF;
        m_closed = true;
        return 0;
    }

private:
    FsMemoryBackend& m_files;
    std::shared_ptr<Node> m_node;
    bool m_closed = false;
};

// Holds a folder's key in m_lockedFolders for as long as it lives. The destructor takes the mutex,
// so a Lock must not be destroyed by a thread that holds it.
class FsMemoryBackend::Lock : public IFsLock {
public:
    Lock(FsMemoryBackend& files, std::string key) : m_files(files), m_key(std::move(key)) {}
    ~Lock() override {
        {
            std::lock_guard<std::mutex> lock(m_files.m_mutex);
            m_files.m_lockedFolders.erase(m_key);
        }
        // Waiters for different folders share one condition variable. Waking just one could pick a
        // waiter for another folder, which would sleep again while the right one is never told.
        m_files.m_unlocked.notify_all();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    FsMemoryBackend& m_files;
    std::string m_key;
};

FsMemoryBackend::FsMemoryBackend() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The two roots are separate folders: "a" and "/a" are different files. Both must stay in the
    // map, as Find walks up until it meets a folder that exists.
    m_nodes["/"] = NewNode(FsKind::kFolder);
    m_nodes[""] = NewNode(FsKind::kFolder);
}

FsMemoryBackend::~FsMemoryBackend() = default;

std::timespec FsMemoryBackend::Now() const {
    if (m_now) return *m_now;
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return now;
}

std::shared_ptr<FsMemoryBackend::Node> FsMemoryBackend::NewNode(FsKind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->mode = kind == FsKind::kFolder ? kFolderMode : kFileMode;
    // One call of Now for both, so a new node's two times are equal.
    node->accessed = node->modified = Now();
    node->inode = m_nextInode++;
    return node;
}

std::shared_ptr<FsMemoryBackend::Node> FsMemoryBackend::Find(const std::string& key,
                                                             int& error) const {
    error = 0;
    const auto found = m_nodes.find(key);
    if (found != m_nodes.end()) return found->second;
    // The nearest folder on the way that exists tells a missing name from a path through
    // a file.
    error = ENOENT;
    // For "/a/b/c" with a file at "/a", the walk finds no "/a/b", goes on to "/a" and answers
    // ENOTDIR. If "/a" is a folder or missing, the answer stays ENOENT. Each step shortens the
    // key, so the walk ends at a root at the latest.
    for (std::string folder = key; !IsRoot(folder);) {
        folder = FolderOf(folder);
        const auto on = m_nodes.find(folder);
        if (on == m_nodes.end()) continue;
        if (on->second->kind != FsKind::kFolder) error = ENOTDIR;
        break;
    }
    return nullptr;
}

// Callers run Find on the key first. That keeps the roots, which have no folder above them, from
// getting here, since they are always found.
int FsMemoryBackend::CheckFolderOf(const std::string& key) const {
    int error = 0;
    const std::shared_ptr<Node> folder = Find(FolderOf(key), error);
    if (!folder) return error;
    return folder->kind == FsKind::kFolder ? 0 : ENOTDIR;
}

// Goes through the whole map and keeps direct children only: for "/a", the key "/a/b" gives "b"
// and "/a/b/c" is passed over.
std::vector<std::string> FsMemoryBackend::NamesIn(const std::string& key) const {
    std::vector<std::string> names;
    for (const auto& [path, node] : m_nodes) {
        if (!IsRoot(path) && FolderOf(path) == key) names.push_back(NameOf(path));
    }
    return names;
}

int FsMemoryBackend::OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) {
    std::lock_guard<std::mutex> lock(m_mutex);
    file.reset();
    int error = 0;
    std::shared_ptr<Node> node = Find(KeyOf(path), error);
    if (!node) return error;
    // A folder opens as it does on the system; reading it fails with EISDIR.
    file = std::make_unique<Reader>(*this, std::move(node));
    return 0;
}

int FsMemoryBackend::CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) {
    std::lock_guard<std::mutex> lock(m_mutex);
    file.reset();
    const std::string key = KeyOf(path);
    int error = 0;
    if (Find(key, error)) return EEXIST;
    if (error != ENOENT) return error;
    if (const int folderError = CheckFolderOf(key); folderError != 0) return folderError;
    std::shared_ptr<Node> node = NewNode(FsKind::kRegular);
    // The map gets its share of the node before the next line moves the pointer into the writer;
    // the other way round it would store a null node.
    m_nodes[key] = node;
    file = std::make_unique<Writer>(*this, std::move(node));
    return 0;
}

int FsMemoryBackend::Stat(const std::string& path, FsStatus& status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int error = 0;
    const std::shared_ptr<Node> node = Find(KeyOf(path), error);
    if (!node) return error;
    status = node->Status();
    return 0;
}

int FsMemoryBackend::StatLink(const std::string& path, FsStatus& status) {
    // Without links both questions have the same answer. Stat takes the mutex, so it must not be
    // held here.
    return Stat(path, status);
}

int FsMemoryBackend::ReadLink(const std::string& path, std::string& target) {
    std::lock_guard<std::mutex> lock(m_mutex);
    target.clear();
    int error = 0;
    // A path that exists is never a link, and EINVAL is what readlink answers for that.
    return Find(KeyOf(path), error) ? EINVAL : error;
}

int FsMemoryBackend::Rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string fromKey = KeyOf(from);
    const std::string toKey = KeyOf(to);
    int error = 0;
    std::shared_ptr<Node> node = Find(fromKey, error);
    if (!node) return error;
    // The keys below a folder contain its path, so moving the folder's own entry alone would cut
    // its contents off.
    if (node->kind == FsKind::kFolder) return ENOTSUP;
    // Must come before the move: with equal keys the erase at the end would delete the file
    // itself.
    if (fromKey == toKey) return 0;
    if (const std::shared_ptr<Node> old = Find(toKey, error)) {
        if (old->kind == FsKind::kFolder) return EISDIR;
    } else if (error != ENOENT) {
        return error;
    } else if (const int folderError = CheckFolderOf(toKey); folderError != 0) {
        return folderError;
    }
    // A file that was at the target loses its name here, but a reader open on it keeps the old
    // node and its bytes.
    m_nodes[toKey] = std::move(node);
    m_nodes.erase(fromKey);
    return 0;
}

int FsMemoryBackend::Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string key = KeyOf(path);
    if (IsRoot(key)) return EBUSY;
    int error = 0;
    const std::shared_ptr<Node> node = Find(key, error);
    if (!node) return error;
    // Entries below would otherwise stay in the map with no folder to hold them.
    if (node->kind == FsKind::kFolder && !NamesIn(key).empty()) return ENOTEMPTY;
    m_nodes.erase(key);
    return 0;
}

int FsMemoryBackend::MakeFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string key = KeyOf(path);
    int error = 0;
    if (Find(key, error)) return EEXIST;
    if (error != ENOENT) return error;
    if (const int folderError = CheckFolderOf(key); folderError != 0) return folderError;
    m_nodes[key] = NewNode(FsKind::kFolder);
    return 0;
}

int FsMemoryBackend::ListFolder(const std::string& path, std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(m_mutex);
    names.clear();
    const std::string key = KeyOf(path);
    int error = 0;
    const std::shared_ptr<Node> node = Find(key, error);
    if (!node) return error;
    if (node->kind != FsKind::kFolder) return ENOTDIR;
    names = NamesIn(key);
    return 0;
}

int FsMemoryBackend::SyncFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int error = 0;
    const std::shared_ptr<Node> node = Find(KeyOf(path), error);
    if (!node) return error;
    // Just checks the path; SyncCount does not count folder syncs.
    return node->kind == FsKind::kFolder ? 0 : ENOTDIR;
}

int FsMemoryBackend::LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) {
    // Dropped before the mutex is taken, because a Lock's destructor takes it too. It also frees
    // the folder if the caller passes in the lock it already has on it.
    lock.reset();
    const std::string key = KeyOf(path);
    std::unique_lock<std::mutex> guard(m_mutex);
    int error = 0;
    const std::shared_ptr<Node> node = Find(key, error);
    if (!node) return error;
    if (node->kind != FsKind::kFolder) return ENOTDIR;
    // The wait releases the mutex, so other calls go on meanwhile. Only LockFolder looks at
    // m_lockedFolders: a locked folder can still be read and changed by callers that do not ask
    // for the lock.
    m_unlocked.wait(guard, [&] { return m_lockedFolders.count(key) == 0; });
    m_lockedFolders.insert(key);
    lock = std::make_unique<Lock>(*this, key);
    return 0;
}

std::optional<std::string> FsMemoryBackend::FindFirst(const std::string& pattern) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int error = 0;
    const size_t slash = pattern.rfind('/');
    const std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (name.find_first_of("*?") == std::string::npos) {
        if (Find(KeyOf(pattern), error)) return pattern;
        return std::nullopt;
    }
    const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string key = KeyOf(folder);
    const std::shared_ptr<Node> node = Find(key, error);
    if (!node || node->kind != FsKind::kFolder) return std::nullopt;
    // The system's search finds a folder's own entries too.
    std::vector<std::string> names = NamesIn(key);
    names.push_back(".");
    names.push_back("..");
    // Fixes which match is first, by byte order. For "*" in a folder that holds only "a", that is
    // "." itself.
    std::sort(names.begin(), names.end());
    for (const std::string& entry : names) {
        if (Matches(name, entry)) return folder + entry;
    }
    return std::nullopt;
}

void FsMemoryBackend::SetSpace(std::optional<uint64_t> bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Takes nothing away from files already above the new limit; it only makes later writes
    // through a Writer fail.
    m_space = bytes;
}

int FsMemoryBackend::SyncCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncs;
}

size_t FsMemoryBackend::RoomLeft() const {
    if (!m_space) return SIZE_MAX;
    uint64_t used = 0;
    // Added up afresh each time, so no counter has to follow writes, renames and removals.
    for (const auto& [key, node] : m_nodes) used += node->bytes.size();
    return used >= *m_space ? 0 : static_cast<size_t>(*m_space - used);
}

int FsMemoryBackend::WriteFile(const std::string& path, std::string_view bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string key = KeyOf(path);
    int error = 0;
    std::shared_ptr<Node> node = Find(key, error);
    if (node && node->kind == FsKind::kFolder) return EISDIR;
    if (!node) {
        if (error != ENOENT) return error;
        if (const int folderError = CheckFolderOf(key); folderError != 0) return folderError;
        node = NewNode(FsKind::kRegular);
        m_nodes[key] = node;
    }
    // Changes the node in place: inode and mode stay, and a reader already open sees the new
    // bytes, unlike after a Rename onto the path.
    node->bytes.assign(bytes);
    node->modified = Now();
    return 0;
}

int FsMemoryBackend::MakeDevice(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string key = KeyOf(path);
    int error = 0;
    if (Find(key, error)) return EEXIST;
    if (error != ENOENT) return error;
    if (const int folderError = CheckFolderOf(key); folderError != 0) return folderError;
    m_nodes[key] = NewNode(FsKind::kOther);
    return 0;
}

std::optional<std::string> FsMemoryBackend::ReadFile(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int error = 0;
    const std::shared_ptr<Node> node = Find(KeyOf(path), error);
    // A device gives nothing too, since its empty bytes would pass for an empty file.
    if (!node || node->kind != FsKind::kRegular) return std::nullopt;
    return node->bytes;
}

int FsMemoryBackend::SetTimes(const std::string& path, const std::timespec& accessed,
                              const std::timespec& modified) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int error = 0;
    const std::shared_ptr<Node> node = Find(KeyOf(path), error);
    if (!node) return error;
    // Reading does not move the accessed time, so it stays as set here.
    node->accessed = accessed;
    node->modified = modified;
    return 0;
}

void FsMemoryBackend::SetNow(const std::timespec& now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nodes that exist keep their times; only later writes and new nodes get this one.
    m_now = now;
}
