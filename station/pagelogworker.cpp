/*
 * Runs queued jobs one at a time in the order given; m_mutex guards the queue and the stop flag
 * that both threads use. Stop must come before Join, or the join waits forever on an idle loop.
 */
#include "station/pagelogworker.h"

CPageLogWorker::~CPageLogWorker() {
    Stop();
    Join();
}

void CPageLogWorker::Start() {
    std::lock_guard lock(m_mutex);
    if (m_bStopping || m_thread.joinable()) return;
    m_thread = std::thread([this] { Loop(); });
}

void CPageLogWorker::Run(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_bStopping) return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CPageLogWorker::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
}

void CPageLogWorker::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void CPageLogWorker::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || !m_jobs.empty(); });
            if (m_bStopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock, so Run and Stop never wait for a job to end.
        job();
    }
}
