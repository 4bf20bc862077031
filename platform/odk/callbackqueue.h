#pragma once

// A thread that runs queued callbacks one after the other, in order. The client layer
// delivers notifications on it, so the thread that caused or received them never runs a
// handler, and a handler may call back into the client.
//
// The queue is bounded for the thread that feeds it notifications: WaitForRoom holds that
// thread while the queue holds its capacity, so a runtime that notifies faster than the
// handlers work is held back instead of filling memory. Post itself never waits (a thread
// that must not be held, the callback thread among them, may always post); what it queues
// beyond the capacity is counted.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/odk/odk.h"

class OdkCallbackQueue {
public:
    static constexpr size_t kDefaultCapacity = kOdkCallbackCapacity;

    explicit OdkCallbackQueue(size_t capacity = kDefaultCapacity);
    // Runs what is queued, then ends the thread.
    ~OdkCallbackQueue();
    OdkCallbackQueue(const OdkCallbackQueue&) = delete;
    OdkCallbackQueue& operator=(const OdkCallbackQueue&) = delete;

    // Queues a job; owner is the user value the job will hand to its callback (may be null).
    // Never waits, also when the queue holds its capacity.
    void Post(std::function<void()> job, const void* owner = nullptr);
    // Waits while the queue holds its capacity, until a job was taken out or proceed (asked
    // under the queue's lock, whenever Wake was called) returns true. True when there is
    // room; false when proceed let the caller go on with the queue still full. Never called
    // on the callback thread itself, which would wait for itself.
    bool WaitForRoom(const std::function<bool()>& proceed);
    // What proceed of a waiting WaitForRoom depends on has changed: it is asked again.
    void Wake();
    // Drops every queued job of that owner and, called on another thread, waits until no
    // job of it runs: once it returns, nothing of this queue calls the owner any more.
    void Forget(const void* owner);
    // Waits until the queue is empty and no job runs; false after the deadline. Called on
    // the callback thread itself it only reports whether nothing else is queued.
    bool WaitIdle(int timeoutMs);
    bool OnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // The queue's length and bound and how often it was full so far.
    OdkCallbackBacklog Backlog() const;

private:
    void Run();

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::condition_variable m_room;
    struct Job {
        std::function<void()> run;
        const void* owner;
    };
    std::deque<Job> m_jobs;
    bool m_busy = false;
    const void* m_running = nullptr;  // owner of the job that runs now
    bool m_stop = false;
    // What Backlog reports, guarded by m_mutex.
    size_t m_peak = 0;
    uint64_t m_stalls = 0;
    uint64_t m_overBound = 0;
    bool m_waiting = false;  // a WaitForRoom is held now
    std::thread m_thread;
};
