#include "platform/ipc/unixsocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/text/fields.h"

namespace {

bool MakeAddress(const std::string& path, sockaddr_un& addr, std::string* error) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        if (error) *error = "endpoint path too long or empty: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Bytes a frame's payload grows by at a time while they arrive.
constexpr size_t kFrameChunk = 64u * 1024u;
// The read buffer of a socket: enough for a burst of small frames, little for an idle client.
constexpr size_t kReadBuffer = 16u * 1024u;

// Server lines on standard error name the program, as its own lines do.
void ServerLine(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

}  // namespace

IpcSocket::~IpcSocket() {
    Close();
}

IpcSocket::IpcSocket(IpcSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_frameDeadlineMs(other.m_frameDeadlineMs),
      m_in(std::move(other.m_in)),
      m_inBegin(std::exchange(other.m_inBegin, 0)),
      m_inEnd(std::exchange(other.m_inEnd, 0)),
      m_slot(std::move(other.m_slot)) {}

IpcSocket& IpcSocket::operator=(IpcSocket&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_frameDeadlineMs = other.m_frameDeadlineMs;
        m_in = std::move(other.m_in);
        m_inBegin = std::exchange(other.m_inBegin, 0);
        m_inEnd = std::exchange(other.m_inEnd, 0);
        m_slot = std::move(other.m_slot);
    }
    return *this;
}

void IpcSocket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The descriptor is free again, so the listener may hand out another connection.
    if (m_slot) {
        m_slot->fetch_sub(1);
        m_slot.reset();
    }
}

void IpcSocket::Shutdown() {
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
}

bool IpcSocket::SendAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool IpcSocket::RecvAll(void* data, size_t size) {
    char* p = static_cast<char*>(data);
    const size_t taken = TakeBuffered(p, size);
    p += taken;
    size -= taken;
    while (size > 0) {
        ssize_t n = ::recv(m_fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool IpcSocket::SendFrame(std::string_view payload) {
    if (payload.size() > 0xFFFFFFFFu) return false;
    uint32_t n = static_cast<uint32_t>(payload.size());
    // One buffer, so a small frame goes out in one write.
    std::string wire;
    wire.reserve(4 + payload.size());
    AppendLe(wire, n);
    wire.append(payload);
    return SendAll(wire.data(), wire.size());
}

size_t IpcSocket::TakeBuffered(char* data, size_t size) {
    const size_t n = std::min(size, Buffered());
    if (n > 0) std::memcpy(data, m_in.get() + m_inBegin, n);
    m_inBegin += n;
    if (m_inBegin == m_inEnd) m_inBegin = m_inEnd = 0;
    return n;
}

bool IpcSocket::Fill(int64_t deadlineMs, IpcRecvFailure* failure) {
    if (!m_in) m_in = std::make_unique<char[]>(kReadBuffer);
    if (m_inBegin > 0) {
        std::memmove(m_in.get(), m_in.get() + m_inBegin, Buffered());
        m_inEnd -= m_inBegin;
        m_inBegin = 0;
    }
    for (;;) {
        const int flags = deadlineMs < 0 ? 0 : MSG_DONTWAIT;
        if (deadlineMs >= 0 && deadlineMs - NowMs() <= 0) {
            *failure = IpcRecvFailure::kDeadline;
            return false;
        }
        const ssize_t n = ::recv(m_fd, m_in.get() + m_inEnd, kReadBuffer - m_inEnd, flags);
        if (n < 0 && deadlineMs >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int64_t left = deadlineMs - NowMs();
            pollfd waiting{m_fd, POLLIN, 0};
            const int ready =
                ::poll(&waiting, 1, static_cast<int>(std::clamp<int64_t>(left, 0, 1000)));
            if (ready < 0 && errno != EINTR) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        m_inEnd += static_cast<size_t>(n);
        return true;
    }
}

bool IpcSocket::RecvBefore(void* data, size_t size, int64_t deadlineMs, IpcRecvFailure* failure) {
    if (deadlineMs < 0) return RecvAll(data, size);
    char* p = static_cast<char*>(data);
    const size_t taken = TakeBuffered(p, size);
    p += taken;
    size -= taken;
    while (size > 0) {
        const int64_t left = deadlineMs - NowMs();
        if (left <= 0) {
            *failure = IpcRecvFailure::kDeadline;
            return false;
        }
        // What has come already is taken without waiting; only a short read waits.
        ssize_t n = ::recv(m_fd, p, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{m_fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
            if (ready < 0 && errno != EINTR) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void IpcSocket::ReportDrop(const std::string& why) const {
    if (m_slot) ServerLine("client dropped: " + why);
}

bool IpcSocket::RecvFrame(std::string& payload, size_t maxSize, IpcRecvFailure* failure) {
    IpcRecvFailure why = IpcRecvFailure::kClosed;
    const auto fail = [&] {
        if (failure) *failure = why;
        return false;
    };
    unsigned char header[4];
    // A client may stay idle between frames as long as it likes; once a frame has begun,
    // the rest must come within the deadline.
    if (Buffered() == 0 && !Fill(-1, &why)) return fail();
    const int64_t deadline = m_frameDeadlineMs > 0 ? NowMs() + m_frameDeadlineMs : -1;
    bool ok = true;
    while (ok && Buffered() < sizeof header) ok = Fill(deadline, &why);
    if (ok) TakeBuffered(reinterpret_cast<char*>(header), sizeof header);
    if (ok) {
        const uint32_t n = ReadLe<uint32_t>(header);
        if (n > maxSize) {
            why = IpcRecvFailure::kTooLarge;
            ReportDrop("a frame of " + std::to_string(n) + " bytes exceeds the limit of " +
                       std::to_string(maxSize) + " bytes");
            return fail();
        }
        // The payload grows with what arrives: an announcement alone costs nothing.
        payload.clear();
        while (ok && payload.size() < n) {
            const size_t have = payload.size();
            const size_t chunk = std::min<size_t>(n - have, kFrameChunk);
            payload.resize(have + chunk);
            ok = RecvBefore(payload.data() + have, chunk, deadline, &why);
        }
    }
    if (!ok) {
        if (why == IpcRecvFailure::kDeadline) {
            ReportDrop("a frame did not come whole within " + std::to_string(m_frameDeadlineMs) +
                       " ms");
        }
        return fail();
    }
    if (failure) *failure = IpcRecvFailure::kNone;
    return true;
}

namespace {

void SetTimeout(int fd, int option, unsigned milliseconds) {
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

void IpcSocket::SetReceiveTimeout(unsigned milliseconds) {
    SetTimeout(m_fd, SO_RCVTIMEO, milliseconds);
}

void IpcSocket::SetSendTimeout(unsigned milliseconds) {
    SetTimeout(m_fd, SO_SNDTIMEO, milliseconds);
}

IpcSocket IpcConnect(const std::string& path, std::string* error, unsigned timeoutMs) {
    sockaddr_un addr{};
    if (!MakeAddress(path, addr, error)) return IpcSocket();
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return IpcSocket();
    }
    // A local connect waits for room in the server's backlog as long as the send timeout.
    if (timeoutMs > 0) SetTimeout(fd, SO_SNDTIMEO, timeoutMs);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        ::close(fd);
        return IpcSocket();
    }
    if (!IpcPeerIsSameUser(fd)) {
        if (error) *error = path + ": served by another user";
        ::close(fd);
        return IpcSocket();
    }
    return IpcSocket(fd);
}

bool IpcEndpointListened(const std::string& path) {
    sockaddr_un addr{};
    if (!MakeAddress(path, addr, nullptr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // A full backlog refuses a connect that may not wait, yet someone listens.
    const bool listened = rc == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    ::close(fd);
    return listened;
}

IpcListener::~IpcListener() {
    Close();
    if (int fd = m_fd.exchange(-1); fd >= 0) ::close(fd);
    if (m_wake >= 0) ::close(m_wake);
}

namespace {

// A lock file this listener can use: an open plain file. A path that cannot be opened or
// names something else (a link, an empty folder, a pipe, a file without read permission) was
// never made by a listener, whose lock files are plain files of mode 0600, so no live process
// holds a lock on it; it is removed, once, and made again. A folder that holds anything is
// never removed: what it holds is somebody's, and the endpoint cannot be served while it is
// there.
int OpenLockFile(const std::string& lockPath, bool& created, std::string* error) {
    bool replaced = false;
    for (;;) {
        created = true;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            // Read-only is enough for the lock itself, so a file that a umask made read-only
            // serves as well; only the holder's process id cannot be written into it.
            if (fd < 0 && errno == EACCES) {
                fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            }
            // Removed by its owner's end between the two opens: made anew.
            if (fd < 0 && errno == ENOENT) continue;
        }
        int failure = 0;
        std::string why;
        if (fd < 0) {
            failure = errno;
            why = std::strerror(failure);
        } else {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
            ::close(fd);
            why = "no plain file";
        }
        // Failures of the folder or the system are not the file's; they are reported as they are.
        const bool replaceable = failure != ENAMETOOLONG && failure != ENOTDIR &&
                                 failure != ENOSPC && failure != EMFILE && failure != ENFILE &&
                                 failure != EROFS && failure != ENOMEM;
        if (failure == EISDIR) {
            // rmdir removes only an empty folder, in one step, so nothing inside is lost.
            const int removed = replaced ? -1 : ::rmdir(lockPath.c_str());
            if (removed != 0) {
                const int cause = replaced ? EISDIR : errno;
                if (error) {
                    *error = lockPath + " is a folder" +
                             (cause == ENOTEMPTY || cause == EEXIST
                                  ? std::string(" that is not empty")
                                  : " that cannot be removed (" +
                                        std::string(std::strerror(cause)) + ")") +
                             "; it must be removed";
                }
                return -1;
            }
            why = "an empty folder";
        } else if (replaced || !replaceable || ::unlink(lockPath.c_str()) != 0) {
            if (error) *error = lockPath + ": " + why;
            return -1;
        }
        ServerLine(lockPath + ": cannot be used as a lock (" + why + "); replaced");
        replaced = true;
    }
}

// The lock file's text when the lock was taken: the process id of a holder that ended
// without giving it up, or what else it held.
void ReportLeftLock(const std::string& lockPath, int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string content = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
        content.pop_back();
    }
    const bool isPid = !content.empty() && content.size() < 12 &&
                       content.find_first_not_of("0123456789") == std::string::npos;
    if (isPid) {
        ServerLine(lockPath + ": left behind by process " + content +
                   ", which ended without giving up the endpoint; taken over");
    } else {
        ServerLine(lockPath + ": left behind " + (content.empty() ? "empty" : "unreadable") +
                   " by an end without clean-up (a crash or a power loss); taken over");
    }
}

// Takes the lock that decides who owns the endpoint at path; its descriptor, or -1 with
// *served set when another process holds it, else with *error. While the lock is held, the
// file holds the holder's process id; Close removes it before it gives the lock up, so a file
// found unlocked was left by a process that ended without Close.
int LockEndpoint(const std::string& path, bool& served, std::string* error) {
    const std::string lockPath = path + ".lock";
    served = false;
    for (;;) {
        bool created = false;
        int fd = OpenLockFile(lockPath, created, error);
        if (fd < 0) return -1;
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            served = errno == EWOULDBLOCK;
            if (error) {
                *error = served ? path + " is already served by a running process"
                                : lockPath + ": " + std::strerror(errno);
            }
            ::close(fd);
            return -1;
        }
        // The holder before may have removed the file after this open and before its lock
        // was given up: the lock taken is on a file nobody else can find. Try the path again.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::lstat(lockPath.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (!created) ReportLeftLock(lockPath, fd);
        ::fchmod(fd, 0600);
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
        return fd;
    }
}

}  // namespace

bool IpcListener::Listen(const std::string& path, std::string* error, IpcListenFailure* failure) {
    if (failure) *failure = IpcListenFailure::kError;
    sockaddr_un addr{};
    if (!MakeAddress(path, addr, error)) return false;
    bool served = false;
    int lock = LockEndpoint(path, served, error);
    if (lock < 0) {
        if (served && failure) *failure = IpcListenFailure::kServed;
        return false;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
        // The lock file goes with the lock, as at Close: it was this listener's.
        ::unlink((path + ".lock").c_str());
        ::close(lock);
        return false;
    };
    if (fd < 0 || wake < 0) return fail(std::strerror(errno));
    // A socket file left by a process that died is replaced; a live one is not (a server
    // that takes no lock, or whose lock file was removed under it, may still serve it). The
    // look never waits, so a server with a full backlog counts as live.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail(path + " exists and is no socket");
        if (IpcEndpointListened(path)) {
            if (failure) *failure = IpcListenFailure::kServed;
            return fail(path + " is already served by a running process");
        }
        ::unlink(path.c_str());
    }
    mode_t old = ::umask(0177);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::listen(fd, 64) != 0) return fail(path + ": " + std::strerror(errno));
    m_fd = fd;
    m_wake = wake;
    m_lock = lock;
    m_path = path;
    if (failure) *failure = IpcListenFailure::kNone;
    return true;
}

bool IpcListener::Pause(unsigned milliseconds) {
    pollfd waiting{m_wake, POLLIN, 0};
    ::poll(&waiting, 1, static_cast<int>(milliseconds));
    return !m_closed;
}

IpcSocket IpcListener::Accept() {
    for (;;) {
        const int listening = m_fd.load();
        if (listening < 0 || m_closed) return IpcSocket();
        pollfd waiting[2] = {{listening, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0 && errno != EINTR) {
            if (!Pause(kRetryAfterMs)) return IpcSocket();
            continue;
        }
        if (m_closed) return IpcSocket();
        if ((waiting[0].revents & POLLIN) == 0) continue;
        int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ||
                errno == ECONNABORTED) {
                continue;
            }
            // Out of descriptors or memory: the waiting client stays in the backlog and is
            // taken once a connection ends. Retrying at once would only spin.
            if (!m_starved) {
                m_starved = true;
                ServerLine(std::string("cannot take new clients for now (") + std::strerror(errno) +
                           "); they wait until descriptors are free");
            }
            if (!Pause(kRetryAfterMs)) return IpcSocket();
            continue;
        }
        if (m_starved) {
            m_starved = false;
            ServerLine("takes new clients again");
        }
        if (!IpcPeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        if (m_open->load() >= m_maxConnections) {
            ::close(fd);
            if (!m_refusing) {
                m_refusing = true;
                ServerLine("refusing new clients: " + std::to_string(m_maxConnections) +
                           " connections are open");
            }
            continue;
        }
        m_refusing = false;
        IpcSocket socket(fd);
        m_open->fetch_add(1);
        socket.m_slot = m_open;
        socket.m_frameDeadlineMs = m_frameDeadlineMs;
        return socket;
    }
}

void IpcListener::Close() {
    if (m_closed.exchange(true)) return;
    // The eventfd wakes an Accept blocked on another thread. The listening descriptor is
    // only shut down here and closed with the object, so that thread never polls a number
    // that another open may have reused.
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    if (int fd = m_fd.load(); fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    // The socket file and the lock file are gone before the lock is given up, so the next
    // owner finds neither: a lock file found later tells of an end without Close.
    if (m_lock >= 0) {
        ::unlink((m_path + ".lock").c_str());
        ::close(m_lock);
        m_lock = -1;
    }
}

bool IpcPeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}
