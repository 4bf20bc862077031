#pragma once

// Where the station's state waits for a monitoring request: the window thread publishes a
// new record at every supervision tick, and the single-instance endpoint's threads read the
// last one. A request never waits on the window thread or on the store, only on this
// board's lock, which guards a copy of one small record; a window thread that hangs shows
// as the record's age.
//
// Threads: Publish on the window thread, Read on any thread.

#include <cstdint>
#include <mutex>

#include "platform/clock/clock.h"
#include "station/stationstatus.h"

class CStationStatusBoard {
public:
    // The clock the record's age is read on; it must outlive the board.
    explicit CStationStatusBoard(IClock& clock) : m_clock(clock) {}

    CStationStatusBoard(const CStationStatusBoard&) = delete;
    CStationStatusBoard& operator=(const CStationStatusBoard&) = delete;

    // Replaces the record; its age starts now.
    void Publish(const StationStatus& status);
    // The record last published with its age; before the first, one of an instance that is
    // still starting.
    StationStatus Read() const;

private:
    IClock& m_clock;
    mutable std::mutex m_mutex;
    StationStatus m_status;     // guarded by m_mutex
    uint32_t m_published = 0;   // guarded by m_mutex: the tick of the last Publish
    bool m_bPublished = false;  // guarded by m_mutex
};
