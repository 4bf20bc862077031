#pragma once

// The frames waiting to be sent to one client of a server, and the writer that sends them.
// Every frame a server sends goes through its client's outbox, drained by that client's own
// writer thread, so a client that does not read holds up nobody but itself. What may wait is
// capped, so such a client costs a bounded amount of memory and is dropped instead of
// growing the server without end:
// - Posted frames (notifications, events) come from threads that serve everybody; they never
//   wait. One that would make more than holdBytes or holdFrames wait drops the client; a
//   frame of any size is still taken when nothing waits, so a large frame reaches a client
//   that keeps up.
// - Answers come from the client's own request thread; an answer of any size is queued in
//   pieces, each waiting while replyRoomBytes or more are still unsent. A client that reads
//   keeps making room; one that made none for replyWait is dropped. Answers thus never take
//   the room posted frames need.
// A dropped client's socket is shut down, which ends its connection, and its server writes
// one line on standard error through the drop report it gave.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ipc/unixsocket.h"

class IpcOutbox {
public:
    // One frame's payload; a frame posted to many clients is shared by their outboxes.
    using Frame = std::shared_ptr<const std::string>;

    struct Limits {
        size_t holdBytes;       // what may wait, with the frames' length heads
        size_t holdFrames;      // how many frames may wait
        size_t replyRoomBytes;  // an answer waits while this much or more is unsent
        std::chrono::milliseconds replyWait;
    };

    // Why a client was dropped.
    enum class Cause {
        kPosted,  // a posted frame found no room
        kAnswer,  // an answer found no room within the wait
    };
    // What a server is told of a client it drops, for its line on standard error.
    struct Drop {
        Cause cause;
        size_t frames;  // frames waiting for the client, the one being sent among them
        size_t bytes;   // their bytes, with their length heads
        pid_t peer;     // the client's process, 0 when unknown
    };
    using DropReport = std::function<void(const Drop& drop)>;

    enum class Push { kQueued, kDropped, kClosed };

    // The length head of a frame on the wire, counted with each frame's bytes.
    static constexpr size_t kHeadBytes = 4;

    IpcOutbox(const Limits& limits, DropReport report);
    IpcOutbox(const IpcOutbox&) = delete;
    IpcOutbox& operator=(const IpcOutbox&) = delete;

    // Queues a frame without waiting; drops the client when it would exceed the caps.
    Push Post(Frame frame);
    Push Post(std::string frame) {
        return Post(std::make_shared<const std::string>(std::move(frame)));
    }
    // Paces a source of posted frames to the client's reading: waits while a frame of bytes
    // more would leave more than half of holdBytes waiting, as long as the client keeps
    // taking data. Returns once there is room, the client is gone, or it took nothing for
    // stall; a Post after that drops a client that stopped reading, as before. A source that
    // may be held (a storm of notifications) calls it before Post, so that a client that reads
    // is not dropped merely for being slower than its source for a moment.
    void Pace(size_t bytes, std::chrono::milliseconds stall);
    // Queues a frame of an answer, waiting for room first; false when the client is gone
    // (closed or dropped), and the frame is then thrown away.
    bool Reply(std::string frame);
    // Waits until everything queued so far has been written; false when the client went
    // away or the time ran out first.
    bool WaitSent(std::chrono::milliseconds wait);
    // No frame is taken any more; the writer sends what is queued and ends.
    void Close();
    // True once the client was dropped for not reading.
    bool Dropped() const;
    // Bytes (with their heads) queued or being sent, and their frames.
    size_t Waiting() const;
    size_t Frames() const;

    // The writer: sends what is queued, several frames a write, until closed and drained,
    // the peer stops taking data, or the client is dropped.
    void Run(IpcSocket& socket);

private:
    // Marks the client dropped, reports it and ends its connection.
    void DropLocked(Cause cause);
    void TakeLocked(Frame frame);

    const Limits m_limits;
    const DropReport m_report;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;  // a frame was queued, or the outbox closed
    std::condition_variable m_room;    // bytes were sent, or the outbox closed
    std::deque<Frame> m_frames;        // guarded by m_mutex
    size_t m_bytes = 0;                // guarded by m_mutex: queued, with their heads
    size_t m_sending = 0;              // guarded by m_mutex: in the writer's current write
    size_t m_sendingFrames = 0;        // guarded by m_mutex: frames of that write
    uint64_t m_writes = 0;             // guarded by m_mutex: writes finished, for Pace
    bool m_closed = false;             // guarded by m_mutex
    bool m_dropped = false;            // guarded by m_mutex
    bool m_broken = false;             // guarded by m_mutex: the peer stopped taking data
    IpcSocket* m_socket = nullptr;     // guarded by m_mutex: the writer's, while it runs
    pid_t m_peer = 0;                  // guarded by m_mutex: the client's process, for the report
};
