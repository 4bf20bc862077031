#include "platform/ipc/connectionthreads.h"

IpcConnectionThreads::IpcConnectionThreads() : m_reaper([this] { Reap(); }) {}

IpcConnectionThreads::~IpcConnectionThreads() {
    JoinAll();
}

void IpcConnectionThreads::Start(std::function<void()> work) {
    // The thread is registered under the lock it takes when it finishes, so it cannot
    // report its end before it is known.
    std::lock_guard lock(m_mutex);
    const uint64_t id = m_next++;
    m_running.emplace(id, std::thread([this, id, work = std::move(work)] {
                          work();
                          Finished(id);
                      }));
}

void IpcConnectionThreads::JoinAll() {
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running.empty(); });
        m_joining = true;
    }
    m_changed.notify_all();
    if (m_reaper.joinable()) m_reaper.join();
}

void IpcConnectionThreads::Finished(uint64_t id) {
    {
        std::lock_guard lock(m_mutex);
        auto node = m_running.extract(id);
        m_finished.push_back(std::move(node.mapped()));
    }
    m_changed.notify_all();
}

void IpcConnectionThreads::Reap() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_finished.empty() || m_joining; });
        std::vector<std::thread> finished;
        finished.swap(m_finished);
        const bool last = m_joining;
        lock.unlock();
        // A thread reports its end just before it returns, so this join is short.
        for (std::thread& thread : finished) thread.join();
        lock.lock();
        if (last && m_finished.empty()) return;
    }
}
