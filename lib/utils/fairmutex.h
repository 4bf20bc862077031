#pragma once

// A mutex that lets its waiters in by the order they came. The station's store serialises
// the committer's long transactions and the sender's short marks: with a plain mutex the
// committer, taking it again at once after each batch, can starve the sender for as long as a
// storm lasts. Usable with std::lock_guard and std::unique_lock.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CFairMutex {
public:
    void lock() {
        std::unique_lock guard(m_mutex);
        const uint64_t ticket = m_next++;
        m_turn.wait(guard, [&] { return ticket == m_serving; });
    }
    void unlock() {
        {
            std::lock_guard guard(m_mutex);
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    uint64_t m_next = 0;
    uint64_t m_serving = 0;
};
