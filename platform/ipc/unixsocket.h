#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A connected local stream socket. Frames are a 32-bit little-endian length followed by
// that many bytes; every wire format of Morlec's peers is built from them.
class IpcSocket {
public:
    IpcSocket() = default;
    explicit IpcSocket(int fd) : m_fd(fd) {}
    ~IpcSocket();
    IpcSocket(IpcSocket&& other) noexcept;
    IpcSocket& operator=(IpcSocket&& other) noexcept;
    IpcSocket(const IpcSocket&) = delete;
    IpcSocket& operator=(const IpcSocket&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Close();
    // Ends both directions without closing the descriptor: a reader blocked on it returns.
    void Shutdown();

    bool SendAll(const void* data, size_t size);
    bool RecvAll(void* data, size_t size);
    bool SendFrame(std::string_view payload);
    // Reads one frame; false on end of stream, error, or a frame longer than maxSize
    // (the connection is then unusable and should be closed).
    bool RecvFrame(std::string& payload, size_t maxSize = kDefaultMaxFrame);
    // Receive timeout in milliseconds for every following read; 0 waits forever.
    void SetReceiveTimeout(unsigned milliseconds);
    // Send timeout likewise: a peer that stops reading makes a send fail after it.
    void SetSendTimeout(unsigned milliseconds);

    static constexpr size_t kDefaultMaxFrame = 64u * 1024u * 1024u;

private:
    int m_fd = -1;
};

// Connects to the endpoint at path. An invalid socket and *error on failure.
IpcSocket IpcConnect(const std::string& path, std::string* error = nullptr);

// A listening endpoint. Accept hands out only peers that run as the same user; others are
// closed at once.
class IpcListener {
public:
    IpcListener() = default;
    ~IpcListener();
    IpcListener(const IpcListener&) = delete;
    IpcListener& operator=(const IpcListener&) = delete;

    // Binds path (a stale socket file left there is replaced) and listens, mode 0600.
    bool Listen(const std::string& path, std::string* error = nullptr);
    // Blocks until a peer of the same user connects; invalid after Close or on error.
    IpcSocket Accept();
    // Stops listening, wakes a blocked Accept and removes the socket file. May be called
    // from another thread than the one blocked in Accept.
    void Close();
    const std::string& Path() const { return m_path; }

private:
    std::atomic<int> m_fd{-1};
    std::string m_path;
};

// True when the peer of a connected local socket runs as this process's user.
bool IpcPeerIsSameUser(int fd);
