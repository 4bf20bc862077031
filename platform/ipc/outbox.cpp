#include "platform/ipc/outbox.h"

#include <sys/socket.h>

#include <utility>

namespace {

// Frames are sent together up to this many bytes a write: few system calls for a storm of
// small frames, and no copy of everything queued at once.
constexpr size_t kBatchBytes = 64u * 1024u;

pid_t PeerProcess(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return 0;
    return cred.pid;
}

}  // namespace

IpcOutbox::IpcOutbox(const Limits& limits, DropReport report)
    : m_limits(limits), m_report(std::move(report)) {}

IpcOutbox::Push IpcOutbox::Post(Frame frame) {
    std::lock_guard lock(m_mutex);
    if (m_closed) return Push::kClosed;
    const size_t waiting = m_bytes + m_sending;
    if (waiting > 0 && (waiting + frame->size() + kHeadBytes > m_limits.holdBytes ||
                        m_frames.size() + m_sendingFrames >= m_limits.holdFrames)) {
        DropLocked(Cause::kPosted);
        return Push::kDropped;
    }
    TakeLocked(std::move(frame));
    return Push::kQueued;
}

void IpcOutbox::Pace(size_t bytes, std::chrono::milliseconds stall) {
    std::unique_lock lock(m_mutex);
    while (!m_closed && m_bytes + m_sending + bytes + kHeadBytes > m_limits.holdBytes / 2) {
        const uint64_t writes = m_writes;
        if (!m_room.wait_for(lock, stall, [&] { return m_closed || m_writes != writes; })) return;
    }
}

bool IpcOutbox::Reply(std::string frame) {
    std::unique_lock lock(m_mutex);
    const bool room = m_room.wait_for(lock, m_limits.replyWait, [this] {
        return m_closed || m_bytes + m_sending < m_limits.replyRoomBytes;
    });
    if (m_closed) return false;
    if (!room) {
        DropLocked(Cause::kAnswer);
        return false;
    }
    TakeLocked(std::make_shared<const std::string>(std::move(frame)));
    return true;
}

bool IpcOutbox::WaitSent(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    // The writer clears what is left when the peer stops taking data, so an empty outbox
    // after that says nothing about delivery.
    const bool empty = m_room.wait_for(
        lock, wait, [this] { return m_bytes + m_sending == 0 || m_dropped || m_broken; });
    return empty && !m_dropped && !m_broken;
}

void IpcOutbox::TakeLocked(Frame frame) {
    m_bytes += frame->size() + kHeadBytes;
    m_frames.push_back(std::move(frame));
    m_queued.notify_one();
}

void IpcOutbox::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_queued.notify_all();
    m_room.notify_all();
}

bool IpcOutbox::Dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

size_t IpcOutbox::Waiting() const {
    std::lock_guard lock(m_mutex);
    return m_bytes + m_sending;
}

size_t IpcOutbox::Frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames.size() + m_sendingFrames;
}

void IpcOutbox::DropLocked(Cause cause) {
    // The report is written under the lock, so the frames and bytes it gives are those that
    // made the client go.
    if (m_report)
        m_report(Drop{cause, m_frames.size() + m_sendingFrames, m_bytes + m_sending, m_peer});
    m_dropped = true;
    m_closed = true;
    m_frames.clear();
    m_bytes = 0;
    // The writer may be blocked sending to the client; shutting the socket down ends that
    // send and the client's request thread alike.
    if (m_socket) m_socket->Shutdown();
    m_queued.notify_all();
    m_room.notify_all();
}

void IpcOutbox::Run(IpcSocket& socket) {
    std::unique_lock lock(m_mutex);
    m_socket = &socket;
    m_peer = PeerProcess(socket.Fd());
    for (;;) {
        m_queued.wait(lock, [this] { return m_closed || !m_frames.empty(); });
        if (m_frames.empty()) break;
        std::string batch;
        size_t frames = 0;
        while (!m_frames.empty() && (batch.empty() || batch.size() < kBatchBytes)) {
            const std::string& frame = *m_frames.front();
            char head[kHeadBytes];
            for (size_t i = 0; i < kHeadBytes; ++i)
                head[i] = static_cast<char>(frame.size() >> (8 * i));
            batch.append(head, kHeadBytes);
            batch.append(frame);
            m_frames.pop_front();
            ++frames;
        }
        m_bytes -= batch.size();
        m_sending = batch.size();
        m_sendingFrames = frames;
        lock.unlock();
        const bool sent = socket.SendAll(batch.data(), batch.size());
        batch = {};
        lock.lock();
        m_sending = 0;
        m_sendingFrames = 0;
        ++m_writes;
        m_room.notify_all();
        if (!sent) {
            // Part of a frame may have gone out: the connection cannot be used again.
            m_closed = true;
            m_broken = true;
            m_frames.clear();
            m_bytes = 0;
            m_room.notify_all();
            socket.Shutdown();
            break;
        }
    }
    // A client dropped before its writer started has its connection ended here.
    if (m_dropped) socket.Shutdown();
    m_socket = nullptr;
}
