#include "platform/ipc/unixsocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

IpcSocket::~IpcSocket() {
    Close();
}

IpcSocket::IpcSocket(IpcSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

IpcSocket& IpcSocket::operator=(IpcSocket&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void IpcSocket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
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

bool IpcSocket::RecvFrame(std::string& payload, size_t maxSize) {
    unsigned char header[4];
    if (!RecvAll(header, 4)) return false;
    const uint32_t n = ReadLe<uint32_t>(header);
    if (n > maxSize) return false;
    payload.resize(n);
    return n == 0 || RecvAll(payload.data(), n);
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

IpcSocket IpcConnect(const std::string& path, std::string* error) {
    sockaddr_un addr{};
    if (!MakeAddress(path, addr, error)) return IpcSocket();
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return IpcSocket();
    }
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

IpcListener::~IpcListener() {
    Close();
}

bool IpcListener::Listen(const std::string& path, std::string* error) {
    sockaddr_un addr{};
    if (!MakeAddress(path, addr, error)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // A socket file left by a process that died is replaced; a live one is not.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            if (error) *error = path + " exists and is no socket";
            ::close(fd);
            return false;
        }
        IpcSocket probe = IpcConnect(path);
        if (probe.IsValid()) {
            if (error) *error = path + " is already served by a running process";
            ::close(fd);
            return false;
        }
        ::unlink(path.c_str());
    }
    mode_t old = ::umask(0177);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::listen(fd, 64) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

IpcSocket IpcListener::Accept() {
    for (;;) {
        int listening = m_fd.load();
        if (listening < 0) return IpcSocket();
        int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return IpcSocket();
        }
        if (IpcPeerIsSameUser(fd)) return IpcSocket(fd);
        ::close(fd);
    }
}

void IpcListener::Close() {
    // Shutting the socket down wakes an Accept blocked on another thread, which then sees
    // the listener closed.
    int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
}

bool IpcPeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}
