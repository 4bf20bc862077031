#pragma once

// The file in which former versions kept the outbox's waiting commands, one per project
// ("<project title>.outbox" beside the program): read once, so that an upgrade loses none of
// them. Each record carries its length and a checksum; a damaged record is skipped and the
// reader finds the next whole one, so a flipped byte costs that record alone. Only a regular
// file is read, in pieces, and only its waiting commands are held in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "pager/alarmcommand.h"
#include "platform/fs/fsbackend.h"

struct OldJournalRead {
    // False: the file could not be read (text says why); nothing was taken from it.
    bool ok = true;
    std::string text;
    // The commands added and not finished, in their order.
    std::vector<PagerCommand> waiting;
    // Bytes of damaged records passed over.
    uint64_t damagedBytes = 0;
};

// Reads the journal at path; a path with no file reads as empty. No file larger than
// maxBytes is read.
OldJournalRead PagerReadOldJournal(IFsBackend& files, const std::string& path,
                                   uint64_t maxBytes = uint64_t{1} << 30);
// Builds the bytes of a journal holding these commands, for tests and fuzzers.
std::string PagerOldJournalBytes(const std::vector<PagerCommand>& commands);
