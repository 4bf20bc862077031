#pragma once

// The page log: one row for every step of an alarm event, from its change in WinCC to its
// acknowledgement there, kept whatever the diagnostics switch says.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/storeresult.h"

// The steps. Their numbers are the file's: never renumber one.
enum class PageStep {
    kCame = 1,
    kAcknowledged = 2,
    kGone = 3,
    kQueued = 10,        // command and call id
    kNotForwarded = 11,  // reason
    kSent = 20,
    kAnswer = 21,      // detail: Tavrix's answer
    kRefused = 22,     // detail: Tavrix's text
    kNotReached = 23,  // code: the HRESULT
    kSentAgain = 24,
    kCallSigned = 30,  // recipient, when the event names one
    kAckDone = 40,
    kAckKept = 41,
    kAckHandedOver = 42,
    kAckRefused = 43,  // code: WinCC's error code
};

// Why an event was not forwarded. Their numbers are the file's as well.
enum class NotForwardedReason {
    kNone = 0,
    kStandby = 1,
    kHandlingOff = 2,
    kNotSelected = 3,
    kNotInCatalogue = 4,
    kNoRecipient = 5,
    kOtherInstance = 6,
    kOutboxFull = 7,
};

struct PageLogEntry {
    int64_t id = 0;  // given by the store, rising in the order of writing
    int64_t at = 0;  // milliseconds since 1970 (UTC)
    PageStep step = PageStep::kCame;
    std::string project;
    int64_t messageNumber = 0;
    std::string messageClass;
    std::string text;       // as sent
    std::string recipient;  // as sent, or as the acknowledgement names it
    std::string command;
    std::string callId;
    NotForwardedReason reason = NotForwardedReason::kNone;
    std::string detail;
    int64_t code = 0;
    // A row of a test page the operator sent by hand rather than of a message: the steps
    // are those of any page, its acknowledgement a CallSigned, and it never names a message.
    bool test = false;
};

// A fault wants the operator's look: not in the catalogue, no recipient, outbox full,
// refused by Tavrix, an acknowledgement WinCC refused.
bool PageLogIsFault(const PageLogEntry& entry);
// The names the file's lookup tables give (for the diagnostics).
const char* PageStepName(PageStep step);
const char* NotForwardedReasonName(NotForwardedReason reason);

// One page of the log, newest first. Conditions left at their defaults select everything.
struct PageLogQuery {
    int64_t fromAt = INT64_MIN;  // inclusive
    int64_t toAt = INT64_MAX;    // inclusive
    std::optional<int64_t> messageNumber;
    std::string textContains;  // a part of the text, case as written
    bool faultsOnly = false;
    int64_t beforeId = 0;  // the next page: the smallest id of the page before; 0 from the newest
    int limit = 100;
};

struct PruneLimits {
    int64_t maxAgeMs = 90LL * 24 * 60 * 60 * 1000;
    int64_t maxBytes = 1024LL * 1024 * 1024;
    int rowsPerStep = 1000;
};

class IPageLog {
public:
    virtual ~IPageLog() = default;
    // Commits all the entries in one transaction and sets their ids.
    virtual StoreResult Write(std::vector<PageLogEntry>& entries) = 0;
    virtual StoreResult Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) = 0;
    // One small step of pruning: removes at most rowsPerStep of the oldest rows that are
    // older than the age or beyond the size, and says how many it removed, so that the
    // caller repeats it off the alarm path until nothing is left to remove.
    virtual StoreResult PruneStep(int64_t now, const PruneLimits& limits, int64_t& removed) = 0;
};
