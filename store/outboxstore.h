#pragma once

// Where the outbox keeps its waiting commands: each is committed when the forwarder decides
// it, read by the sender in order, and marked done once delivered or refused. A command
// marked done is never read as waiting again.
//
// Appending is synced to the disk before it returns, so no power loss takes a decided
// command. The marks survive a crash of the program at once and reach the disk with the next
// synced commit: a power loss may take the marks made since, so a command delivered just
// before it may be sent again without being counted as a possible double.

#include <cstdint>
#include <string>
#include <vector>

#include "store/pagelog.h"
#include "store/storeresult.h"

struct StoredCommand {
    int64_t id = 0;        // given by the store, rising in the order of appending
    int kind = 0;          // the outbox's own kind of command, kept as it is given
    std::string callId;    // the client call id the command carries
    std::string text;      // the bracketed command as it is sent
    int64_t queuedAt = 0;  // milliseconds since 1970 (UTC)
    int tries = 0;         // how often it was handed to Tavrix so far
    // The page log's rows of the decision, written in the same transaction; never read back.
    std::vector<PageLogEntry> logRows = {};
};

class IOutboxStore {
public:
    virtual ~IOutboxStore() = default;
    // Commits all the commands, and the rows they carry, in one transaction (or none of
    // them) and sets their ids.
    virtual StoreResult AppendBatch(std::vector<StoredCommand>& commands) = 0;
    // At most limit waiting commands with an id above afterId, oldest first. Also after a
    // failed write, as long as the file is open, so that what waits can be taken into memory.
    virtual StoreResult ReadWaiting(int64_t afterId, int limit,
                                    std::vector<StoredCommand>& commands) = 0;
    // Records that the command is about to be handed to Tavrix. A command handed over
    // before and still waiting may reach Tavrix twice: this counts it.
    virtual StoreResult MarkHandedOver(int64_t id) = 0;
    // Takes a hand-over back: the try failed before the command could reach Tavrix.
    virtual StoreResult MarkNotHandedOver(int64_t id) = 0;
    virtual StoreResult MarkDone(int64_t id) = 0;
    // Both in one commit: the sender draining a backlog pays one sync a command.
    virtual StoreResult MarkDoneAndHandOver(int64_t doneId, int64_t nextId) = 0;
    virtual StoreResult CountWaiting(int64_t& waiting) = 0;
    // Commands handed to Tavrix again after an earlier hand-over that was not confirmed.
    virtual StoreResult CountPossibleDoubles(int64_t& doubles) = 0;
};
