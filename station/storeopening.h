#pragma once

// Opening the station's store at the start: the file is checked and opened, one whose content
// is no store of ours is put aside, and the outbox journals of former versions in the
// program's folder are taken over once, so that an upgrade loses no waiting command. What was
// found goes into lines for the diagnostics; a store that cannot be used stands in as one that
// fails every operation, so that each part says so and keeps its work in memory.

#include <memory>
#include <string>
#include <vector>

#include "pager/outbox.h"
#include "platform/fs/fsbackend.h"
#include "store/stationstore.h"

struct StationStoreOpened {
    std::unique_ptr<CStationStore> store;
    // Why the store cannot be used; empty when it can.
    std::string problem;
};

// path empty: no file, the store lives in memory (tests).
StationStoreOpened StationOpenStore(IFsBackend& files, const std::string& path,
                                    const std::string& vfs, std::vector<std::string>& lines);

// Takes over every "<title>.outbox" journal in folder: its waiting commands go to the store
// (or, when the store cannot take them, to the outbox's memory), then the file is renamed to
// "<title>.outbox.taken", so no start reads it twice. Before the outbox opens the store.
void StationTakeOverJournals(IFsBackend& files, const std::string& folder, IOutboxStore& store,
                             CPagerOutbox& outbox, IClock& clock, std::vector<std::string>& lines);
