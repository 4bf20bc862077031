#pragma once

// The threads of a server's connections, one thread per connection. A thread whose work
// has returned is joined soon after by a reaper thread of the set, so a finished
// connection gives back its thread without waiting for the next client to connect.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class IpcConnectionThreads {
public:
    IpcConnectionThreads();
    // Waits for every thread, as JoinAll.
    ~IpcConnectionThreads();
    IpcConnectionThreads(const IpcConnectionThreads&) = delete;
    IpcConnectionThreads& operator=(const IpcConnectionThreads&) = delete;

    // Runs work on a thread of its own.
    void Start(std::function<void()> work);
    // Waits until the work of every started thread has returned and every thread is
    // joined; the caller makes the work end first (by shutting its sockets down). No Start
    // may follow.
    void JoinAll();

private:
    void Finished(uint64_t id);
    void Reap();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<uint64_t, std::thread> m_running;  // guarded by m_mutex
    std::vector<std::thread> m_finished;        // guarded by m_mutex
    uint64_t m_next = 0;                        // guarded by m_mutex
    bool m_joining = false;                     // guarded by m_mutex
    std::thread m_reaper;
};
