/*
 * Feeds hand-built backlog snapshots to a CNotificationBacklog and checks the lines each Watch
 * call hands back. The watcher keeps state between calls, so the snapshots of a test form a
 * sequence: a queue at its bound yields one congestion line, later looks stay silent, and a
 * drained queue yields the line that it is free. IsCongested and StatusText are read between looks
 * to check that state. A new overflow puts a line of its own ahead of the congestion line.
 */
#include "station/notificationbacklog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

OdkCallbackBacklog Backlog(size_t queued, uint64_t stalls = 0, bool held = false,
                           uint64_t overflows = 0, size_t peak = 0) {
    OdkCallbackBacklog backlog;
    backlog.queued = queued;
    backlog.capacity = 4096;
    // Without a peak the present length is used, so Backlog(4095) peaks at 4095, one below the
    // capacity.
    backlog.peak = peak ? peak : queued;
    backlog.stalls = stalls;
    backlog.held = held;
    backlog.overflows = overflows;
    return backlog;
}

const char* const kCongested = "Morlec: Meldungsempfang gestaut: ";
// Split after \xF6 because a hex escape takes in all hex digits that follow, and the next letter,
// c, is one.
const char* const kFree =
    "Morlec: Meldungsempfang wieder frei, h\xF6"
    "chstens 4096 Benachrichtigungen warteten\n";

TEST(NotificationBacklog, ShortQueueSaysNothing) {
    CNotificationBacklog watch;
    EXPECT_TRUE(watch.Watch(Backlog(0)).empty());
    EXPECT_TRUE(watch.Watch(Backlog(4095)).empty());
    EXPECT_FALSE(watch.IsCongested());
}

TEST(NotificationBacklog, QueueAtItsBoundIsOneLineAndTheStatusUntilItIsFreeAgain) {
    CNotificationBacklog watch;
    EXPECT_EQ(watch.Watch(Backlog(4096, 1, true)),
              Lines{"Morlec: Meldungsempfang gestaut: 4096 Benachrichtigungen warten auf die "
                    "Bearbeitung (Grenze 4096), weitere werden verworfen\n"});
    EXPECT_TRUE(watch.IsCongested());
    EXPECT_EQ(watch.StatusText(), "Meldungsempfang gestaut - 4096 Benachrichtigungen warten");
    // Still held, held again: no further line, the status follows the queue.
    EXPECT_TRUE(watch.Watch(Backlog(3000, 5, false)).empty());
    EXPECT_EQ(watch.StatusText(), "Meldungsempfang gestaut - 3000 Benachrichtigungen warten");
    EXPECT_TRUE(watch.Watch(Backlog(4096, 5, true, 0, 4096)).empty());

    EXPECT_EQ(watch.Watch(Backlog(10, 5, false, 0, 4096)), Lines{kFree});
    EXPECT_FALSE(watch.IsCongested());
}

// The tick looks once a second; a queue held at its bound in between is not missed.
TEST(NotificationBacklog, HeldBetweenTwoLooksCountsAsCongested) {
    CNotificationBacklog watch;
    watch.Watch(Backlog(0));
    // Only 2 wait and held is false, so the stall shows just in stalls, up from 0 to 3, and in the
    // peak of 4096.
    const Lines lines = watch.Watch(Backlog(2, 3, false, 0, 4096));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(kCongested, 0), 0u) << lines[0];
    EXPECT_EQ(watch.Watch(Backlog(0, 3, false, 0, 4096)), Lines{kFree});
}

TEST(NotificationBacklog, GivenUpConnectionIsNamed) {
    CNotificationBacklog watch;
    const Lines lines = watch.Watch(Backlog(65536, 1, false, 1));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "Morlec: Meldungsempfang \xFC"
              "bergelaufen: 65536 Benachrichtigungen warteten, die Verbindung zu WinCC wurde "
              "getrennt und wird neu aufgebaut; Meldungen dieser Zeit k\xF6nnen fehlen\n");
    EXPECT_EQ(lines[1].rfind(kCongested, 0), 0u) << lines[1];
    // The same count again says nothing more.
    EXPECT_TRUE(watch.Watch(Backlog(65536, 1, false, 1)).empty());
}

}  // namespace
