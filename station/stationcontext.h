#pragma once

// What a station is handed from outside instead of reading it from process-wide state: the
// pieces of the platform its parts reach, the timer intervals and the memory of the files
// reported as too large. main makes the real ones; a test hands in its fakes and may run the
// supervision and the partner mirroring at its own speed, so two stations in one process
// each keep their own.

#include <cstdint>
#include <memory>

#include "config/toolargereports.h"

#include "platform/clock/clock.h"
#include "platform/fs/fsbackend.h"
#include "platform/odk/odkbackend.h"
#include "platform/trace/viewerbackend.h"

// The station's timer intervals in milliseconds, with the values the program runs with.
struct StationTimings {
    // The supervision: its first tick soon after opening, then one after each tick.
    uint32_t firstTickDelay = 100;
    uint32_t tickInterval = 1000;
    // The partner mirroring: a pass at most this often, checked at each supervision tick.
    uint32_t mirrorInterval = 30000;
};

struct StationContext {
    StationContext(IClock& clock, IFsBackend& files, IOdkBackend& scada, IViewerBackend& viewer,
                   StationTimings timings = {})
        : clock(clock), files(files), scada(scada), viewer(viewer), timings(timings) {}

    // The tick count every deadline of the station's parts reads.
    IClock& clock;
    // The files of the configuration, the catalogues and the partner's; the store's file is
    // checked and set aside through them.
    IFsBackend& files;
    // The client of the SCADA runtime the link calls.
    IOdkBackend& scada;
    // The trace viewers the diagnostics lines go to.
    IViewerBackend& viewer;
    StationTimings timings;
    // The station's store: its file, empty for a store in memory (tests), and the SQLite VFS
    // to open it with, empty for the system's.
    std::string storePath;
    std::string storeVfs;
    // The files reported as too large to read, so each is named once, however many reads
    // find it; shared by the context's copies, its own for each station.
    std::shared_ptr<CTooLargeReports> tooLarge = std::make_shared<CTooLargeReports>();
};
