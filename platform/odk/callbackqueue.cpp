/*
 * Feeding threads append jobs under one mutex, and a single thread takes them from the front and
 * runs them with the mutex released. The byte total rises when a job is queued and falls when it
 * is taken off or forgotten, so a running job no longer counts against the bound. One condition
 * variable wakes the thread for work or the stop, the other wakes callers waiting for jobs to end.
 */
#include "platform/odk/callbackqueue.h"

#include <algorithm>
#include <chrono>

// The thread enters Run at once and uses the mutex, the deque and the flags, so m_thread must stay
// the last member declared.
OdkCallbackQueue::OdkCallbackQueue(size_t boundBytes)
    : m_boundBytes(std::max<size_t>(boundBytes, 1)), m_thread([this] { Run(); }) {}

OdkCallbackQueue::~OdkCallbackQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void OdkCallbackQueue::PushLocked(Job job) {
    m_bytes += job.bytes;
    m_jobs.push_back(std::move(job));
    ++m_received;
    m_peak = std::max(m_peak, m_jobs.size());
    m_peakBytes = std::max(m_peakBytes, m_bytes);
}

void OdkCallbackQueue::Post(std::function<void()> job, const void* owner) {
    {
        std::lock_guard lock(m_mutex);
        if (m_bytes + kJobBytes > m_boundBytes) ++m_overBound;
        PushLocked(Job{std::move(job), owner, kJobBytes});
    }
    m_wake.notify_one();
}

bool OdkCallbackQueue::OfferLocked(Offered& job, OfferResult& result) {
    const size_t cost = job.bytes + kJobBytes;
    // A run of drops ends at the next offer that finds the queue half drained, not at the draining
    // itself. With a bound of 1000, jobs of 450 bytes cost 610 each: the first is queued, the
    // second would make 1220 and is dropped, and offers succeed again at 500 bytes or fewer.
    if (m_full && m_bytes <= m_boundBytes / 2) {
        m_full = false;
        result.runEnded = m_runDropped;
        m_runDropped = 0;
    }
    // An empty queue takes a job of whatever size; otherwise one costing more than the bound could
    // never be queued.
    if (!m_full && m_bytes + cost > m_boundBytes && !m_jobs.empty()) {
        m_full = true;
        ++m_fullTimes;
        result.runBegan = true;
    }
    if (m_full) {
        ++m_dropped;
        ++m_runDropped;
        ++result.dropped;
        return false;
    }
    PushLocked(Job{std::move(job.run), job.owner, cost});
    ++result.taken;
    return true;
}

OdkCallbackQueue::OfferResult OdkCallbackQueue::Offer(std::vector<Offered>& jobs) {
    OfferResult result;
    {
        std::lock_guard lock(m_mutex);
        for (Offered& job : jobs) OfferLocked(job, result);
    }
    // The jobs' captures that were dropped go outside the lock.
    jobs.clear();
    if (result.taken > 0) m_wake.notify_one();
    return result;
}

bool OdkCallbackQueue::Offer(std::function<void()> job, const void* owner, size_t bytes) {
    std::vector<Offered> one;
    one.push_back(Offered{std::move(job), owner, bytes});
    return Offer(one).taken == 1;
}

void OdkCallbackQueue::Forget(const void* owner) {
    std::unique_lock lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->owner == owner) {
            m_bytes -= it->bytes;
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
    // Erasing may have emptied the queue with no job left to end and notify, so WaitIdle is woken
    // here.
    if (m_jobs.empty() && !m_busy) m_idle.notify_all();
    // A job of the owner that forgets itself from within may go on; it is the caller.
    if (OnThread()) return;
    m_idle.wait(lock, [this, owner] { return !m_busy || m_running != owner; });
}

bool OdkCallbackQueue::WaitIdle(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // The calling job itself keeps m_busy set, so waiting here could not succeed before the
    // timeout.
    if (OnThread()) return m_jobs.empty();
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_jobs.empty() && !m_busy; });
}

OdkCallbackBacklog OdkCallbackQueue::Backlog() const {
    std::lock_guard lock(m_mutex);
    OdkCallbackBacklog backlog;
    backlog.queued = m_jobs.size();
    // With the default bound this is 1073741824 / (450 + 160), rounded down to 1760232.
    backlog.capacity = m_boundBytes / (kOdkNotifyItemSize + kJobBytes);
    backlog.peak = m_peak;
    backlog.stalls = m_fullTimes;
    backlog.overBound = m_overBound;
    backlog.held = m_full;
    backlog.queuedBytes = m_bytes;
    backlog.boundBytes = m_boundBytes;
    backlog.peakBytes = m_peakBytes;
    backlog.received = m_received;
    backlog.dropped = m_dropped;
    return backlog;
}

void OdkCallbackQueue::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and everything has run
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_bytes -= job.bytes;
        m_busy = true;
        m_running = job.owner;
        // Unlocked so that the job can itself call Post, Offer or Forget, which take the same
        // mutex.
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
