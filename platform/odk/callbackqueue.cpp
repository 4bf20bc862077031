#include "platform/odk/callbackqueue.h"

#include <chrono>

OdkCallbackQueue::OdkCallbackQueue() : m_thread([this] { Run(); }) {}

OdkCallbackQueue::~OdkCallbackQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void OdkCallbackQueue::Post(std::function<void()> job, const void* owner) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job{std::move(job), owner});
    }
    m_wake.notify_one();
}

void OdkCallbackQueue::Forget(const void* owner) {
    std::unique_lock lock(m_mutex);
    std::erase_if(m_jobs, [owner](const Job& job) { return job.owner == owner; });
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
