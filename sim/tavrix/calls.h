#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The server's calls, kept by the client call id they were raised with.
struct TavrixCall {
    enum class State { kRaised, kAcknowledged, kAborted, kGone };
    unsigned number = 0;
    State state = State::kRaised;
    std::string callId;
    std::string recipient;
    std::string text;
    std::string source;
    int priority = 0;
    std::string acknowledgedBy;  // the recipient, or the client for SignCid
    unsigned stillOpen = 0;      // an open call with the same id when this one was raised
};

// Not thread safe: the engine serialises it. Calls are listed in the order they were
// raised; the open calls are also found by their call id without a walk over the table, so
// a command costs the same with 100 calls as with 100,000.
class TavrixCallTable {
public:
    // Raises a new call, also when one with the same id is still open (that one is noted).
    const TavrixCall& Raise(const std::string& callId, const std::string& recipient,
                            const std::string& text, const std::string& source, int priority);
    // Moves every open call with callId to state; the numbers of the calls it changed.
    std::vector<unsigned> Close(const std::string& callId, TavrixCall::State state,
                                const std::string& by);
    // One line per call, tab-separated: number, state, call id, recipient, priority, text,
    // acknowledged by, notes; an empty column stays as an empty field.
    std::string List() const;

private:
    std::vector<TavrixCall> m_calls;
    // The places in m_calls of the open calls of each call id, oldest first; an id with no
    // open call has no entry, so the index holds only what is open.
    std::unordered_map<std::string, std::vector<size_t>> m_open;
    unsigned m_next = 1;
};
