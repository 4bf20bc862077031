#pragma once

// A thread that runs queued callbacks one after the other, in order. The client layer
// delivers notifications on it, so the thread that caused or received them never runs a
// handler, and a handler may call back into the client.
//
// The queue never holds back the thread that feeds it: a runtime's notifications are taken
// as fast as they come, since a runtime that is made to hold them drops its client, and
// every notification until the reconnect is lost. What the queue holds is bounded by bytes
// instead (the notifications' data and a fixed allowance for each job's bookkeeping).
// Offer refuses a notification that finds the queue at its bound and counts it; from then it
// refuses every one until the handlers have worked the queue down to half its bound, so a
// full queue drops a run of notifications, not every other one. Post always queues: a job
// that must not be lost (the end of a connection) or one the callback thread posts itself.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/odk/odk.h"

class OdkCallbackQueue {
public:
    static constexpr size_t kDefaultBoundBytes = kOdkCallbackBoundBytes;
    // What one job costs beside the data it is given: its function with its captures, the
    // queue's slot, and the allocator's heads.
    static constexpr size_t kJobBytes = kOdkCallbackJobBytes;

    explicit OdkCallbackQueue(size_t boundBytes = kDefaultBoundBytes);
    // Runs what is queued, then ends the thread.
    ~OdkCallbackQueue();
    OdkCallbackQueue(const OdkCallbackQueue&) = delete;
    OdkCallbackQueue& operator=(const OdkCallbackQueue&) = delete;

    // Queues a job; owner is the user value the job will hand to its callback (may be null).
    // Never waits and never refuses, also beyond the bound.
    void Post(std::function<void()> job, const void* owner = nullptr);
    // A job offered: its function, the user value it hands to its callback, and the bytes of
    // data it holds.
    struct Offered {
        std::function<void()> run;
        const void* owner = nullptr;
        size_t bytes = 0;
    };
    // What became of jobs offered: how many were queued and dropped, whether a run of drops
    // began among them, and how many the run had dropped that ended before them (0: none).
    struct OfferResult {
        size_t taken = 0;
        size_t dropped = 0;
        bool runBegan = false;
        uint64_t runEnded = 0;
    };
    // Queues the jobs in their order, under one lock, each unless the queue is at its bound
    // (or has not yet come down to half of it since it was): such a job is dropped and
    // counted. Never waits; empties jobs.
    OfferResult Offer(std::vector<Offered>& jobs);
    // One job as above; true when it was queued.
    bool Offer(std::function<void()> job, const void* owner, size_t bytes);
    // Drops every queued job of that owner and, called on another thread, waits until no
    // job of it runs: once it returns, nothing of this queue calls the owner any more.
    void Forget(const void* owner);
    // Waits until the queue is empty and no job runs; false after the deadline. Called on
    // the callback thread itself it only reports whether nothing else is queued.
    bool WaitIdle(int timeoutMs);
    bool OnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // The queue's length and bytes, its bound, the most it has held, and what it dropped.
    OdkCallbackBacklog Backlog() const;

private:
    struct Job {
        std::function<void()> run;
        const void* owner;
        size_t bytes;
    };
    void Run();
    void PushLocked(Job job);
    // One offered job, under the lock; true when it was queued.
    bool OfferLocked(Offered& job, OfferResult& result);

    const size_t m_boundBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    size_t m_bytes = 0;  // of the jobs queued, guarded by m_mutex
    bool m_busy = false;
    const void* m_running = nullptr;  // owner of the job that runs now
    bool m_stop = false;
    // What Backlog reports, guarded by m_mutex.
    size_t m_peak = 0;
    size_t m_peakBytes = 0;
    uint64_t m_received = 0;
    uint64_t m_dropped = 0;
    uint64_t m_fullTimes = 0;
    uint64_t m_runDropped = 0;  // drops of the run that goes on now
    uint64_t m_overBound = 0;
    bool m_full = false;  // refusing until the queue is down to half its bound
    std::thread m_thread;
};
