#pragma once

// The calls a model posts to its window's thread, queued from any thread and run on the
// thread of the test or benchmark that stands in for the window.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

class CPostedCalls {
public:
    void Post(std::function<void()> call) {
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(call));
        }
        m_wake.notify_all();
    }

    // Runs the posted calls, waiting for more, until done() holds; false when none came
    // within timeout while done() did not hold.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock lock(m_mutex);
                if (!m_wake.wait_until(lock, deadline, [this] { return !m_posted.empty(); }))
                    return false;
                call = std::move(m_posted.front());
                m_posted.pop_front();
            }
            call();
        }
        return true;
    }

    // Runs what was posted so far, and what those calls post, without waiting.
    void RunPosted() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_posted.empty()) return;
                call = std::move(m_posted.front());
                m_posted.pop_front();
            }
            call();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
};
