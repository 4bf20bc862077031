#include "platform/odk/callbackqueue.h"

#include <algorithm>
#include <chrono>

OdkCallbackQueue::OdkCallbackQueue(size_t capacity)
    : m_capacity(std::max<size_t>(capacity, 1)), m_thread([this] { Run(); }) {}

OdkCallbackQueue::~OdkCallbackQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_room.notify_all();
    m_thread.join();
}

void OdkCallbackQueue::Post(std::function<void()> job, const void* owner) {
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.size() >= m_capacity) ++m_overBound;
        m_jobs.push_back(Job{std::move(job), owner});
        m_peak = std::max(m_peak, m_jobs.size());
    }
    m_wake.notify_one();
}

bool OdkCallbackQueue::WaitForRoom(const std::function<bool()>& proceed) {
    std::unique_lock lock(m_mutex);
    if (m_jobs.size() < m_capacity) return true;
    ++m_stalls;
    m_waiting = true;
    m_room.wait(lock, [&] { return m_stop || m_jobs.size() < m_capacity || proceed(); });
    m_waiting = false;
    return m_jobs.size() < m_capacity;
}

void OdkCallbackQueue::Wake() {
    // The lock orders the change of what proceed reads before a waiter's next look at it,
    // so no wake-up is lost between its look and its wait.
    { std::lock_guard lock(m_mutex); }
    m_room.notify_all();
}

void OdkCallbackQueue::Forget(const void* owner) {
    std::unique_lock lock(m_mutex);
    std::erase_if(m_jobs, [owner](const Job& job) { return job.owner == owner; });
    m_room.notify_all();
    if (m_jobs.empty() && !m_busy) m_idle.notify_all();
    // A job of the owner that forgets itself from within may go on; it is the caller.
    if (OnThread()) return;
    m_idle.wait(lock, [this, owner] { return !m_busy || m_running != owner; });
}

bool OdkCallbackQueue::WaitIdle(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (OnThread()) return m_jobs.empty();
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_jobs.empty() && !m_busy; });
}

OdkCallbackBacklog OdkCallbackQueue::Backlog() const {
    std::lock_guard lock(m_mutex);
    OdkCallbackBacklog backlog;
    backlog.queued = m_jobs.size();
    backlog.capacity = m_capacity;
    backlog.peak = m_peak;
    backlog.stalls = m_stalls;
    backlog.overBound = m_overBound;
    backlog.held = m_waiting;
    return backlog;
}

void OdkCallbackQueue::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and everything has run
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        m_running = job.owner;
        lock.unlock();
        m_room.notify_all();
        job.run();
        // The job's captures go before the queue says it is done with the owner.
        job.run = nullptr;
        lock.lock();
        m_busy = false;
        m_running = nullptr;
        // Forget waits for the end of every job, WaitIdle for an empty queue.
        m_idle.notify_all();
    }
}
