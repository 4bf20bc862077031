#include "sim/wincc/outbox.h"

#include <sys/socket.h>

#include <cstdio>
#include <string>

namespace wsim {

namespace {

// Frames are sent together up to this many bytes a write: few system calls for a storm of
// small notifications, and no copy of everything queued at once.
constexpr size_t kBatchBytes = 64u * 1024u;

// The length head of a frame on the wire.
constexpr size_t kHeadBytes = 4;

pid_t PeerProcess(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return 0;
    return cred.pid;
}

}  // namespace

void Outbox::Notify(std::string frame) {
    std::lock_guard lock(m_mutex);
    if (m_closed) return;
    if (m_bytes + m_sending + frame.size() + kHeadBytes > m_limits.holdBytes) {
        DropLocked("does not read its notifications");
        return;
    }
    TakeLocked(std::move(frame));
}

bool Outbox::Reply(std::string frame) {
    std::unique_lock lock(m_mutex);
    const bool room = m_room.wait_for(lock, m_limits.replyWait, [this] {
        return m_closed || m_bytes + m_sending < m_limits.replyRoomBytes;
    });
    if (m_closed) return false;
    if (!room) {
        DropLocked("does not read its answers");
        return false;
    }
    return TakeLocked(std::move(frame));
}

bool Outbox::TakeLocked(std::string frame) {
    m_bytes += frame.size() + kHeadBytes;
    m_frames.push_back(std::move(frame));
    m_queued.notify_one();
    return true;
}

void Outbox::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_queued.notify_all();
    m_room.notify_all();
}

bool Outbox::Dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

size_t Outbox::Waiting() const {
    std::lock_guard lock(m_mutex);
    return m_bytes + m_sending;
}

void Outbox::DropLocked(const char* why) {
    const std::string client =
        m_peer > 0 ? "the client of process " + std::to_string(m_peer) : std::string("a client");
    std::fprintf(stderr, "wincc-sim: dropped %s: it %s (%zu bytes waiting for it)\n",
                 client.c_str(), why, m_bytes + m_sending);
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

void Outbox::Run(IpcSocket& socket) {
    std::unique_lock lock(m_mutex);
    m_socket = &socket;
    m_peer = PeerProcess(socket.Fd());
    for (;;) {
        m_queued.wait(lock, [this] { return m_closed || !m_frames.empty(); });
        if (m_frames.empty()) break;
        std::string batch;
        while (!m_frames.empty() && (batch.empty() || batch.size() < kBatchBytes)) {
            const std::string& frame = m_frames.front();
            char head[kHeadBytes];
            for (size_t i = 0; i < kHeadBytes; ++i)
                head[i] = static_cast<char>(frame.size() >> (8 * i));
            batch.append(head, kHeadBytes);
            batch.append(frame);
            m_frames.pop_front();
        }
        m_bytes -= batch.size();
        m_sending = batch.size();
        lock.unlock();
        const bool sent = socket.SendAll(batch.data(), batch.size());
        batch = {};
        lock.lock();
        m_sending = 0;
        m_room.notify_all();
        if (!sent) {
            m_closed = true;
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

}  // namespace wsim
