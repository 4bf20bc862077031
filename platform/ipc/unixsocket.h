#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Why a RecvFrame failed.
enum class IpcRecvFailure {
    kNone,
    kClosed,    // end of stream, or an error of the connection
    kTooLarge,  // the frame announced more than the caller takes
    kDeadline,  // a started frame did not come whole within the frame deadline
};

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
    // Reads one frame; false on end of stream, error, a frame longer than maxSize, or a
    // frame that missed the frame deadline (the connection is then unusable and should be
    // closed). Bytes that follow the frame are kept for the next read. The payload grows as its
    // bytes arrive, so an announced size costs memory only once it is sent. A socket of a listener
    // writes a line on standard error when it fails a frame for its size or its deadline.
    // *failure, when given, tells why it failed (kNone when it succeeded).
    bool RecvFrame(std::string& payload, size_t maxSize = kDefaultMaxFrame,
                   IpcRecvFailure* failure = nullptr);
    // Bytes read ahead and not yet taken: while there are some, the next RecvFrame finds at
    // least the start of its frame without waiting for the peer.
    size_t BufferedBytes() const { return Buffered(); }
    // Once the first byte of a frame has come, the rest must come within this many
    // milliseconds; 0 waits forever. Waiting for the first byte has no limit.
    void SetFrameDeadline(unsigned milliseconds) { m_frameDeadlineMs = milliseconds; }
    // Receive timeout in milliseconds for every following read; 0 waits forever.
    void SetReceiveTimeout(unsigned milliseconds);
    // Send timeout likewise: a peer that stops reading makes a send fail after it.
    void SetSendTimeout(unsigned milliseconds);

    static constexpr size_t kDefaultMaxFrame = 64u * 1024u * 1024u;

private:
    friend class IpcListener;

    // Reads exactly size bytes, giving up at the deadline when one is set; *failure becomes
    // kDeadline when it gives up for the deadline, and is left alone otherwise.
    bool RecvBefore(void* data, size_t size, int64_t deadlineMs, IpcRecvFailure* failure);
    // Reads what has come, at least one byte, into the read buffer; without a deadline it
    // waits as long as the socket lets it. *failure as for RecvBefore.
    bool Fill(int64_t deadlineMs, IpcRecvFailure* failure);
    // Moves up to size buffered bytes to data; how many it moved.
    size_t TakeBuffered(char* data, size_t size);
    size_t Buffered() const { return m_inEnd - m_inBegin; }
    void ReportDrop(const std::string& why) const;

    int m_fd = -1;
    unsigned m_frameDeadlineMs = 0;
    // Bytes read ahead of the frame being taken: one read brings many small frames, so a
    // storm of them costs a system call for several instead of two for each.
    std::unique_ptr<char[]> m_in;
    size_t m_inBegin = 0;
    size_t m_inEnd = 0;
    // Set on the sockets a listener hands out: they count among its connections until
    // closed, and a frame they fail is reported on standard error.
    std::shared_ptr<std::atomic<size_t>> m_slot;
};

// Connects to the endpoint at path. An invalid socket and *error on failure. With a timeout
// (milliseconds, 0 waits as long as the system lets it), a server whose backlog is full, one
// that is stopped or hung, makes the connect fail after it; the timeout stays the socket's
// send timeout.
IpcSocket IpcConnect(const std::string& path, std::string* error = nullptr, unsigned timeoutMs = 0);

// True when a process listens on the endpoint at path, including one whose backlog is full.
// Never waits.
bool IpcEndpointListened(const std::string& path);

// Why a Listen failed.
enum class IpcListenFailure {
    kNone,
    kServed,  // another process holds the endpoint's lock, or listens on its socket
    kError,   // the endpoint cannot be served (path, folder, a file in the way, resources)
};

// A listening endpoint. Accept hands out only peers that run as the same user; others are
// closed at once.
//
// Ownership of the endpoint is decided by a lock on the file "<path>.lock" beside it (mode
// 0600), held as long as the listener listens: only its holder may replace a stale socket,
// so of two servers started at once exactly one serves. The file names its holder's process
// id and is removed by Close. A lock file that is still there when nobody holds it was left
// by a process that ended without Close (a crash, a kill, a power loss), empty or not; one
// that cannot be opened or is no plain file is no lock of a live process. Either is taken
// over with a line on standard error.
//
// The listener guards its server against clients that take too much: it hands out at most
// MaxConnections sockets at a time (further clients are closed at once), gives each a
// deadline for a started frame, and when the process runs out of descriptors it lets new
// clients wait in the backlog until descriptors are free again. Each of these writes one
// line on standard error when it starts.
class IpcListener {
public:
    static constexpr size_t kDefaultMaxConnections = 256;
    static constexpr unsigned kDefaultFrameDeadlineMs = 5000;
    // How long Accept waits before it tries again when descriptors ran out.
    static constexpr unsigned kRetryAfterMs = 100;

    IpcListener() = default;
    ~IpcListener();
    IpcListener(const IpcListener&) = delete;
    IpcListener& operator=(const IpcListener&) = delete;

    // Takes the endpoint's lock, binds path (a stale socket file left there is replaced) and
    // listens, mode 0600. False and *error when another process owns the endpoint or it
    // cannot be served; *failure, when given, tells which (kNone when it listens).
    bool Listen(const std::string& path, std::string* error = nullptr,
                IpcListenFailure* failure = nullptr);
    // Blocks until a peer of the same user connects; invalid only after Close.
    IpcSocket Accept();
    // Stops listening, wakes a blocked Accept, removes the socket file and the lock file and
    // gives up the endpoint's lock. May be called from another thread than the one blocked in
    // Accept.
    void Close();
    const std::string& Path() const { return m_path; }

    // Set before Accept is first called.
    void SetMaxConnections(size_t count) { m_maxConnections = count; }
    void SetFrameDeadline(unsigned milliseconds) { m_frameDeadlineMs = milliseconds; }
    // Sockets handed out and not closed yet.
    size_t OpenConnections() const { return m_open->load(); }

private:
    // Waits up to milliseconds or until Close; false once closed.
    bool Pause(unsigned milliseconds);

    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_closed{false};
    int m_wake = -1;  // an eventfd: Close makes it readable
    int m_lock = -1;  // holds the lock of the endpoint
    std::string m_path;
    size_t m_maxConnections = kDefaultMaxConnections;
    unsigned m_frameDeadlineMs = kDefaultFrameDeadlineMs;
    std::shared_ptr<std::atomic<size_t>> m_open = std::make_shared<std::atomic<size_t>>(0);
    bool m_refusing = false;  // reported that the connection cap was reached
    bool m_starved = false;   // reported that descriptors ran out
};

// True when the peer of a connected local socket runs as this process's user.
bool IpcPeerIsSameUser(int fd);
