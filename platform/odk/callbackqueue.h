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

    void Post(std::function<void()> job);
    // Waits until the queue is empty and no job runs; false after the deadline. Called on
    // the callback thread itself it only reports whether nothing else is queued.
    bool WaitIdle(int timeoutMs);
    bool OnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
