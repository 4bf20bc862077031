#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// The frames waiting for one subscriber, drained by that subscriber's own writer thread, so
// a subscriber that does not read holds up nobody but itself. The queue is bounded: a
// subscriber that falls too far behind is given up rather than kept at any cost. One event
// goes to every subscriber as one shared frame, so many queues cost little more than one.
class TavrixFrameQueue {
public:
    using Frame = std::shared_ptr<const std::string>;

    enum class Push { Queued, Full, Closed };

    TavrixFrameQueue(size_t maxFrames, size_t maxBytes)
        : m_maxFrames(maxFrames), m_maxBytes(maxBytes) {}

    // Appends a frame. Full when it would go beyond the bounds (the frame is not queued and
    // the queue stays as it was); a single frame larger than the byte bound is still taken
    // by an empty queue, so a large answer reaches a subscriber that keeps up. Closed once
    // Close was called.
    Push Add(Frame frame);
    // Waits for the oldest frame and takes it; nullptr once the queue is closed (frames
    // still waiting are dropped: nobody will read them).
    Frame Take();
    // Ends the queue and wakes a waiting Take; true for the call that closed it.
    bool Close();

    // What is waiting, for the line that reports a dropped subscriber.
    size_t Frames();
    size_t Bytes();

private:
    const size_t m_maxFrames;
    const size_t m_maxBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Frame> m_frames;  // guarded by m_mutex
    size_t m_bytes = 0;          // guarded by m_mutex
    bool m_closed = false;       // guarded by m_mutex
};
