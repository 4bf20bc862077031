#pragma once

// The page log view model's worker: one thread that runs the model's queries in the order
// they were asked, so that the window thread never waits on the database.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CPageLogWorker {
public:
    CPageLogWorker() = default;
    // Stops and joins.
    ~CPageLogWorker();
    CPageLogWorker(const CPageLogWorker&) = delete;
    CPageLogWorker& operator=(const CPageLogWorker&) = delete;

    // Starts the thread; nothing once Stop has begun or while it runs.
    void Start();
    // Queues job for the thread; dropped once Stop has begun.
    void Run(std::function<void()> job);
    // Takes no job from now on, drops the jobs not begun and wakes the thread.
    void Stop();
    // Waits until the job in hand has ended and the thread with it.
    void Join();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex:
    std::deque<std::function<void()>> m_jobs;
    bool m_bStopping = false;
    std::thread m_thread;
};
