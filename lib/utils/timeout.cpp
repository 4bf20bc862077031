#include "lib/utils/utils.h"

#include <cstdint>

#include "platform/clock/clock.h"

uint32_t UtilsTimeoutFromNow(IClock& clock, uint32_t interval) {
    // Deadlines are compared by their signed distance, so they may lie at most 0x7FFFFFFF
    // ahead. The sum is taken in 64 bits: a huge interval must not wrap to a short one.
    uint64_t ahead = static_cast<uint64_t>(interval) + 55;
    if (ahead >= 0x80000000ULL) ahead = 0x7FFFFFFF;
    if (ahead < 110) ahead = 110;
    return clock.TickCount() + static_cast<uint32_t>(ahead);
}

bool UtilsTimeoutReached(IClock& clock, uint32_t deadline) {
    return clock.TickCount() - deadline < 0x80000000U;
}

void CTimeout::Set(uint32_t interval) {
    // 0 marks a deadline that is not armed; one that falls on 0 by the counter's wrap
    // moves a millisecond later, or it would never expire.
    uint32_t deadline = UtilsTimeoutFromNow(*m_clock, interval);
    m_dwTimeout = deadline != 0 ? deadline : 1;
}

bool CTimeout::Expired() const {
    return m_dwTimeout != 0 && UtilsTimeoutReached(*m_clock, m_dwTimeout);
}
