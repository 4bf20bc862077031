#include "platform/trace/linequeue.h"

#include <utility>

CViewerLineQueue::CViewerLineQueue(size_t maxBytes) : m_maxBytes(maxBytes) {}

std::string CViewerLineQueue::DroppedLine(size_t count) {
    // The ellipsis is written as three dots: it has no place in Latin-1.
    return "... " + std::to_string(count) + (count == 1 ? " line dropped" : " lines dropped");
}

void CViewerLineQueue::AddDroppedLine(const std::string& stamp) {
    ViewerSegment line{stamp, DroppedLine(m_dropped), true};
    m_bytes += line.stamp.size() + line.text.size();
    m_queued.push_back(std::move(line));
    m_dropped = 0;
}

bool CViewerLineQueue::Push(ViewerSegment segment) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (segment.newLine) m_bDroppingLine = false;
    const size_t size = segment.stamp.size() + segment.text.size();
    // The drop line needs room of its own, so a full queue still has it.
    constexpr size_t kDropLineRoom = 64;
    const bool fits = m_bytes + size + kDropLineRoom <= m_maxBytes;
    if (m_bDroppingLine || !fits) {
        // A continued line whose start is gone, or that loses its rest, counts once.
        if (!m_bDroppingLine) {
            ++m_dropped;
            if (!segment.stamp.empty()) m_droppedStamp = segment.stamp;
        }
        m_bDroppingLine = true;
    } else {
        if (m_dropped > 0) AddDroppedLine(segment.newLine ? segment.stamp : m_droppedStamp);
        m_bytes += size;
        m_queued.push_back(std::move(segment));
    }
    // Dropped lines are woken for too, so their line shows without waiting for more.
    const bool wake = !m_bWoken;
    m_bWoken = true;
    return wake;
}

std::vector<ViewerSegment> CViewerLineQueue::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dropped > 0) AddDroppedLine(m_droppedStamp);
    std::vector<ViewerSegment> taken;
    taken.swap(m_queued);
    m_bytes = 0;
    m_bWoken = false;
    return taken;
}
