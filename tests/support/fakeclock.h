#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock/clock.h"

// A clock that stands where a test puts it, so a deadline across the wrap or a 30 s interval
// is tested without waiting; its time of day stands too, apart from the ticks, as a restart
// of the program starts the ticks anew while the day goes on. Every thread may read it while
// the test moves it.
class CFakeClock final : public IClock {
public:
    explicit CFakeClock(uint32_t ticks = 0) : m_ticks(ticks) {}

    uint32_t TickCount() override { return m_ticks.load(std::memory_order_acquire); }
    void Set(uint32_t ticks) { m_ticks.store(ticks, std::memory_order_release); }
    void Advance(uint32_t ms) { m_ticks.fetch_add(ms, std::memory_order_acq_rel); }

    int64_t NowMs() override { return m_now.load(std::memory_order_acquire); }
    void SetNow(int64_t ms) { m_now.store(ms, std::memory_order_release); }
    void AdvanceNow(int64_t ms) { m_now.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<uint32_t> m_ticks;
    // 2026-01-05 08:00 UTC.
    std::atomic<int64_t> m_now{1767600000000};
};
