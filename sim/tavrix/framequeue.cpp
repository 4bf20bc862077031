/*
 * Hands frames from any number of adding threads to a waiting Take, oldest first. One mutex keeps
 * the frames, their byte total and the closed flag in step; Add never waits for room.
 */
#include "sim/tavrix/framequeue.h"

TavrixFrameQueue::Push TavrixFrameQueue::Add(Frame frame) {
    std::lock_guard lock(m_mutex);
    if (m_closed) return Push::Closed;
    // Read before the move below, which leaves frame null.
    const size_t size = frame->size();
    // With a bound of 100 bytes and 60 waiting, a frame of 50 is refused.
    if (m_frames.size() >= m_maxFrames || (!m_frames.empty() && m_bytes + size > m_maxBytes)) {
        return Push::Full;
    }
    m_bytes += size;
    m_frames.push_back(std::move(frame));
    m_changed.notify_one();
    return Push::Queued;
}

TavrixFrameQueue::Frame TavrixFrameQueue::Take() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || !m_frames.empty(); });
    if (m_closed) return nullptr;
    Frame frame = std::move(m_frames.front());
    m_frames.pop_front();
    m_bytes -= frame->size();
    return frame;
}

bool TavrixFrameQueue::Close() {
    std::lock_guard lock(m_mutex);
    if (m_closed) return false;
    m_closed = true;
    m_frames.clear();
    m_bytes = 0;
    m_changed.notify_all();
    return true;
}

size_t TavrixFrameQueue::Frames() {
    std::lock_guard lock(m_mutex);
    return m_frames.size();
}

size_t TavrixFrameQueue::Bytes() {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}
