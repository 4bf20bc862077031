#pragma once

// The frames waiting to be sent to one client of wincc-sim, and the writer that sends them.
// What may wait is capped, so a client that does not read costs a bounded amount of memory
// and is dropped instead of growing the station without end:
// - Notifications come from the engine while it holds its lock, for every client at once;
//   they never wait. One that would make more than kHoldBytes wait drops the client.
// - Answers come from the client's own request thread; an answer of any size (an
//   enumeration of a big project) is queued in pieces, each waiting while kReplyRoomBytes or
//   more are still unsent. A client that reads keeps making room; one that made none for
//   kReplyWait is dropped. Answers thus never take the room notifications need.
// A dropped client's socket is shut down, which ends its connection, and a line on standard
// error says so.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "platform/ipc/unixsocket.h"

namespace wsim {

class Outbox {
public:
    struct Limits {
        size_t holdBytes;
        size_t replyRoomBytes;
        std::chrono::milliseconds replyWait;
    };
    static constexpr size_t kHoldBytes = 8u << 20;
    static constexpr size_t kReplyRoomBytes = 256u * 1024u;
    static constexpr std::chrono::milliseconds kReplyWait{5000};
    static constexpr Limits kDefaultLimits{kHoldBytes, kReplyRoomBytes, kReplyWait};

    explicit Outbox(const Limits& limits = kDefaultLimits) : m_limits(limits) {}
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Queues a notification without waiting; drops the client when it would exceed the cap.
    void Notify(std::string frame);
    // Queues a frame of an answer, waiting for room first; false when the client is gone
    // (closed or dropped), and the frame is then thrown away.
    bool Reply(std::string frame);
    // No frame is taken any more; the writer sends what is queued and ends.
    void Close();
    // True once the client was dropped for not reading.
    bool Dropped() const;
    // Bytes queued or being sent.
    size_t Waiting() const;

    // The writer: sends what is queued, several frames a write, until closed and drained,
    // the peer stops taking data, or the client is dropped.
    void Run(IpcSocket& socket);

private:
    // Marks the client dropped, tells why on standard error and ends its connection.
    void DropLocked(const char* why);
    bool TakeLocked(std::string frame);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;  // a frame was queued, or the outbox closed
    std::condition_variable m_room;    // bytes were sent, or the outbox closed
    std::deque<std::string> m_frames;  // guarded by m_mutex
    size_t m_bytes = 0;                // guarded by m_mutex: queued, with their heads
    size_t m_sending = 0;              // guarded by m_mutex: in the writer's current write
    bool m_closed = false;             // guarded by m_mutex
    bool m_dropped = false;            // guarded by m_mutex
    IpcSocket* m_socket = nullptr;     // guarded by m_mutex: the writer's, while it runs
    pid_t m_peer = 0;                  // guarded by m_mutex: the client's process, for the log
};

}  // namespace wsim
