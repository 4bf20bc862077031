#pragma once

// One alarm command the forwarding rules decided: what it is, the call it is about and its
// text exactly as the server gets it.

#include <cstdint>
#include <string>
#include <vector>

#include "store/outboxstore.h"
#include "store/pagelog.h"

enum class PagerCommandKind : uint8_t { kSend2 = 1, kSignCid = 2, kAbortCid = 3, kGoneCid = 4 };

struct PagerCommand {
    PagerCommandKind kind = PagerCommandKind::kSend2;
    std::string cliId;
    std::string text;
    // The page log's rows of the event and its decision ("queued"), committed with the
    // command, so that the log never tells of a page that is not waiting or done.
    std::vector<PageLogEntry> logRows = {};
};

// The operation a command's diagnostics lines begin with, for example
// "Morlec: SendAlarmMessage" for send2.
const char* PagerCommandOperation(PagerCommandKind kind);
// Whether a byte read back from a file names a kind.
bool PagerIsCommandKind(uint8_t value);
// The command as the store keeps it, decided at queuedAt (milliseconds since 1970).
StoredCommand PagerStoredCommand(const PagerCommand& command, int64_t queuedAt);
