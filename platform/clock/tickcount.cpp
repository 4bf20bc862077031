/*
 * Readers get the steady clock in milliseconds unless a fixed value is set, which two atomics
 * share between threads.
 */
#include "platform/clock/tickcount.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> g_fixed{false};
std::atomic<uint32_t> g_fixedTicks{0};
}  // namespace

uint32_t PlatformTickCount() {
    if (g_fixed.load(std::memory_order_acquire))
        return g_fixedTicks.load(std::memory_order_relaxed);
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Keeps the low 32 bits: 4294967297 ms becomes 1.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void PlatformSetTickCountForTest(uint32_t ticks) {
    // Stored before the flag's release, so a reader that sees the flag also sees this value.
    g_fixedTicks.store(ticks, std::memory_order_relaxed);
    g_fixed.store(true, std::memory_order_release);
}

void PlatformClearTickCountForTest() {
    g_fixed.store(false, std::memory_order_release);
}
