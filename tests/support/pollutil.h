#pragma once

// Waiting for a condition that nothing signals (a file's content, a process's end): the
// condition is polled at a short interval until it holds or the deadline passes.

#include <chrono>
#include <thread>

// The deadline a test gives anything it waits for, unless it says otherwise.
inline constexpr std::chrono::milliseconds kTestDeadline{10000};

// Polls until predicate holds; false when it still does not hold at the deadline.
template <class Predicate>
bool PollUntil(Predicate predicate, std::chrono::milliseconds deadline = kTestDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= end) return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
