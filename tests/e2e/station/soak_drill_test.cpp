// The soak of a redundant pair at a minute's scale (bench/drills runs the ten minutes): a
// steady stream of state changes, switchovers, restarts of the Master's tavrix-sim. Every
// page reaches the server once: none lost while a server was away, none doubled; and
// morlec's resident memory stays put.

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/e2e/station/soakrun.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

// Growth allowed between the first reading and the end.
constexpr uint64_t kMemoryGrowthKiB = 2048;

TEST(SoakDrillTest, PairUnderSteadyAlarmsSwitchoversAndServerRestarts) {
    const SoakResult result = RunSoak(ShortSoak());
    const std::string summary = SoakSummary(result);
    std::printf("%s", summary.c_str());
    ASSERT_EQ(result.failure, "") << summary << result.report;
    EXPECT_GE(result.switchovers, 2u) << summary;
    EXPECT_GE(result.restarts, 1u) << summary;
    for (const SoakStationResult& station : result.stations) {
        EXPECT_EQ(station.lost, 0u) << "a page was lost\n" << summary;
        // At least once: only a command the diagnostics announced may have arrived twice.
        EXPECT_LE(station.doubled, station.possibleDoubles) << "a page was doubled\n" << summary;
        EXPECT_EQ(station.sends, station.comes + station.doubled) << summary;
        EXPECT_EQ(station.rejected, 0u) << summary;
        // The page log accounts for every change either station's WinCC reported, and for
        // the commands each queued as Master.
        EXPECT_GT(station.loggedCame, 0u) << summary;
        EXPECT_EQ(station.logMissing, 0u) << "a change without its row\n" << summary;
        EXPECT_EQ(station.logExtra, 0u) << summary;
        EXPECT_LE(station.logQueuedOff, station.possibleDoubles) << summary;
        // ASan's allocator keeps freed memory in quarantine, so only a plain build's
        // figure says anything about the program.
        if (kMemoryMeasured) {
            EXPECT_LE(station.lastKiB, station.firstKiB + kMemoryGrowthKiB) << summary;
        }
    }
}

}  // namespace
