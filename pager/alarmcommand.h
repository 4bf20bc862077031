#pragma once

// One alarm command the forwarding rules decided: what it is, the call it is about and its
// text exactly as the server gets it.

#include <cstdint>
#include <optional>
#include <string>

#include "store/pagelog.h"

enum class PagerCommandKind : uint8_t { kSend2 = 1, kSignCid = 2, kAbortCid = 3, kGoneCid = 4 };

struct PagerCommand {
    PagerCommandKind kind = PagerCommandKind::kSend2;
    std::string cliId;
    std::string text;
    // The page log's row of the decision ("queued"), committed with the command.
    std::optional<PageLogEntry> queuedRow = std::nullopt;
};

// The operation a command's diagnostics lines begin with, for example
// "Morlec: SendAlarmMessage" for send2.
const char* PagerCommandOperation(PagerCommandKind kind);
// Whether a byte read back from a file names a kind.
bool PagerIsCommandKind(uint8_t value);
