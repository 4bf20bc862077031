#pragma once

// Waiting for a condition that nothing signals (a file's content, a process's end): the
// condition is polled at a short interval until it holds or the deadline passes. Every test
// and benchmark that waits so waits through these two.

#include <chrono>
#include <cstddef>
#include <thread>

// The deadline a test gives anything it waits for, unless it says otherwise.
inline constexpr std::chrono::milliseconds kTestDeadline{10000};
// How often a condition is looked at, unless the caller says otherwise: short against any
// deadline, long enough not to take a core from what is waited for.
inline constexpr std::chrono::microseconds kPollInterval{5000};

// Polls until predicate holds; false when it still does not hold at the deadline. A caller
// that must catch a short-lived state (a temporary file while it is written) looks more often.
template <class Predicate>
bool PollUntil(Predicate predicate, std::chrono::milliseconds deadline = kTestDeadline,
               std::chrono::microseconds interval = kPollInterval) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= end) return predicate();
        std::this_thread::sleep_for(interval);
    }
}

// Polls count until it reaches target; false when it stays unchanged for longer than stall.
// For work whose length is unknown but which moves on while it is alive (a storm delivered
// line by line): the deadline counts from the last change, not from the start.
template <class Count>
bool PollWhileProgressing(Count count, size_t target, std::chrono::milliseconds stall,
                          std::chrono::microseconds interval = std::chrono::milliseconds(20)) {
    size_t last = count();
    while (last < target) {
        const bool moved = PollUntil([&] { return count() != last; }, stall, interval);
        if (!moved) return false;
        last = count();
    }
    return true;
}
