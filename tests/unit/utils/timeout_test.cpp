/*
 * Checks deadlines on a 32-bit counter that wraps, with CFakeClock moved by hand. The free
 * functions compute and compare a deadline; CTimeout stores one and must also tell an unarmed
 * timer from one that has run out.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "lib/utils/utils.h"
#include "tests/support/fakeclock.h"

namespace {

class UtilsTimeout : public ::testing::Test {
protected:
    CFakeClock m_clock;
};

TEST_F(UtilsTimeout, DeadlineDistance) {
    struct Case {
        uint32_t interval;
        uint32_t ahead;
    };
    // The distance is the interval plus 55, at least 110 and at most 0x7FFFFFFF. 56 gives 111;
    // 0xFFFFFFD0 plus 55 would wrap to 7 without the cap.
    const Case cases[] = {
        {0, 110},
        {54, 110},
        {55, 110},
        {56, 111},
        {1000, 1055},
        {30000, 30055},
        {0x7FFFFFC7, 0x7FFFFFFE},
        {0x7FFFFFC9, 0x7FFFFFFF},
        {0xFFFFFFFF, 0x7FFFFFFF},
        {0xFFFFFFD0, 0x7FFFFFFF},  // must not wrap round to a short interval
    };
    m_clock.Set(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        EXPECT_EQ(UtilsTimeoutFromNow(m_clock, c.interval) - 1000u, c.ahead);
    }
}

TEST_F(UtilsTimeout, ReachedAcrossTheCounterWrap) {
    m_clock.Set(0xFFFFFF00u);
    uint32_t deadline = UtilsTimeoutFromNow(m_clock, 1000);  // lies behind the wrap
    EXPECT_EQ(deadline, 0xFFFFFF00u + 1055u);
    EXPECT_FALSE(UtilsTimeoutReached(m_clock, deadline));
    m_clock.Set(0xFFFFFFFFu);
    EXPECT_FALSE(UtilsTimeoutReached(m_clock, deadline));
    m_clock.Set(deadline - 1);
    EXPECT_FALSE(UtilsTimeoutReached(m_clock, deadline));
    m_clock.Set(deadline);
    EXPECT_TRUE(UtilsTimeoutReached(m_clock, deadline));
    // The farthest point behind the deadline that is still a positive signed 32-bit difference.
    m_clock.Set(deadline + 0x7FFFFFFFu);
    EXPECT_TRUE(UtilsTimeoutReached(m_clock, deadline));
}

TEST_F(UtilsTimeout, CTimeoutArmsAndExpires) {
    CTimeout timeout(m_clock);
    EXPECT_EQ(timeout.Deadline(), 0u);
    m_clock.Set(5000);
    EXPECT_FALSE(timeout.Expired());  // never armed
    timeout.Set(30000);
    EXPECT_FALSE(timeout.Expired());
    m_clock.Set(5000 + 30054);
    EXPECT_FALSE(timeout.Expired());
    m_clock.Set(5000 + 30055);
    EXPECT_TRUE(timeout.Expired());
}

TEST_F(UtilsTimeout, DeadlineFallingOnZeroStillExpires) {
    // The shortest distance, 110, would land exactly on 0, the value that an unarmed timer's
    // Deadline shows.
    m_clock.Set(0u - 110u);
    CTimeout timeout(m_clock);
    timeout.Set(0);
    EXPECT_NE(timeout.Deadline(), 0u);
    EXPECT_FALSE(timeout.Expired());
    m_clock.Set(5);
    EXPECT_TRUE(timeout.Expired());
}

}  // namespace
