#pragma once

// A thread that runs queued callbacks one after the other, in order. The client layer
// delivers notifications on it, so the thread that caused or received them never runs a
// handler, and a handler may call back into the client.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class OdkCallbackQueue {
public:
    OdkCallbackQueue();
    // Runs what is queued, then ends the thread.
    ~OdkCallbackQueue();
    OdkCallbackQueue(const OdkCallbackQueue&) = delete;
    OdkCallbackQueue& operator=(const OdkCallbackQueue&) = delete;

    // Queues a job; owner is the user value the job will hand to its callback (may be null).
    void Post(std::function<void()> job, const void* owner = nullptr);
    // Drops every queued job of that owner and, called on another thread, waits until no
    // job of it runs: once it returns, nothing of this queue calls the owner any more.
    void Forget(const void* owner);
    // Waits until the queue is empty and no job runs; false after the deadline. Called on
    // the callback thread itself it only reports whether nothing else is queued.
    bool WaitIdle(int timeoutMs);
    bool OnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    struct Job {
        std::function<void()> run;
        const void* owner;
    };
    std::deque<Job> m_jobs;
    bool m_busy = false;
    const void* m_running = nullptr;  // owner of the job that runs now
    bool m_stop = false;
    std::thread m_thread;
};
