#pragma once

// Where the acknowledgements towards WinCC that could not be made at once are kept until
// the link takes them (made) or drops them (no longer wanted).

#include <cstdint>
#include <string>
#include <vector>

#include "store/storeresult.h"

enum class AckState { kKept = 0, kTaken = 1, kDropped = 2 };

struct KeptAck {
    int64_t id = 0;      // given by the store
    int64_t keptAt = 0;  // milliseconds since 1970 (UTC)
    std::string project;
    int64_t messageNumber = 0;
    std::string callId;
    std::string recipient;
    AckState state = AckState::kKept;
};

class IAckStore {
public:
    virtual ~IAckStore() = default;
    // Commits it as kept and sets its id.
    virtual StoreResult Keep(KeptAck& ack) = 0;
    // Those still kept, oldest first.
    virtual StoreResult ReadKept(std::vector<KeptAck>& acks) = 0;
    virtual StoreResult MarkTaken(int64_t id, int64_t at) = 0;
    virtual StoreResult MarkDropped(int64_t id, int64_t at) = 0;
};
