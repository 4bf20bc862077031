/*
 * Runs posted jobs on one thread owned by the object: Post appends under m_mutex, Run takes from
 * the front, and the destructor lets the queue drain before joining.
 */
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

void OdkCallbackQueue::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool OdkCallbackQueue::WaitIdle(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // The job that calls this keeps m_busy true, so waiting here could only time out.
    if (OnThread()) return m_jobs.empty();
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_jobs.empty() && !m_busy; });
}

void OdkCallbackQueue::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and everything has run
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // Unlocked so the job itself may call Post or WaitIdle, which take m_mutex.
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
}
