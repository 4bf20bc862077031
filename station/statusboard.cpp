#include "station/statusboard.h"

void CStationStatusBoard::Publish(const StationStatus& status) {
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_published = m_clock.TickCount();
    m_bPublished = true;
}

StationStatus CStationStatusBoard::Read() const {
    std::lock_guard lock(m_mutex);
    StationStatus status = m_status;
    // The tick count wraps; the difference of two readings, taken in their order under the
    // lock, does not.
    status.ageMs = m_bPublished ? m_clock.TickCount() - m_published : 0;
    return status;
}
