#include "lib/utils/stopgate.h"

#include <algorithm>

bool CStopGate::Enter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bStopped) return false;
    m_inside.push_back(std::this_thread::get_id());
    return true;
}

void CStopGate::Leave() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto own = std::find(m_inside.begin(), m_inside.end(), std::this_thread::get_id());
        if (own != m_inside.end()) m_inside.erase(own);
    }
    m_left.notify_all();
}

bool CStopGate::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bStopped.exchange(true);
}

void CStopGate::Join() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_left.wait(lock, [this, self] {
        return std::all_of(m_inside.begin(), m_inside.end(),
                           [self](const std::thread::id& id) { return id == self; });
    });
}

size_t CStopGate::Inside() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inside.size();
}
