#pragma once

// What a station is handed from outside: the pieces of the platform its parts reach. main
// makes the real ones; a test hands in its fakes, so two stations in one process each keep
// their own.

#include "platform/clock/clock.h"
#include "platform/fs/fsbackend.h"
#include "platform/odk/odkbackend.h"
#include "platform/trace/viewerbackend.h"

struct StationContext {
    // The tick count every deadline of the station's parts reads.
    IClock& clock;
    // The files of the configuration, the catalogues, the outbox's journal and the partner's.
    IFsBackend& files;
    // The client of the SCADA runtime the link calls.
    IOdkBackend& scada;
    // The trace viewers the diagnostics lines go to.
    IViewerBackend& viewer;
};
