#pragma once

// Acknowledging a message in WinCC by its number: the one thing the acknowledgement feedback
// needs of the alarm link.

#include <cstdint>
#include <string>

class CWinCCAcknowledge {
public:
    virtual ~CWinCCAcknowledge() = default;

    // Acknowledges in WinCC the first catalogue record with this number; false when there is
    // none or WinCC refused. Any thread.
    virtual bool AcknowledgeInWinCC(int32_t number) = 0;
    // The station's redundancy state is not known yet (a connection is being made): the
    // acknowledgement is to be made once it is known, and only if the station is active then.
    // By default it is dropped. Any thread.
    virtual void AcknowledgeOnceActive(int32_t /*number*/) {}
};

// What became of one request to acknowledge a message in WinCC.
enum class WinCCAckResult {
    kAcknowledged,    // WinCC took it
    kNotInCatalogue,  // the catalogue has no such message; WinCC was not asked
    kLinkDown,        // no message service runs, or the runtime could not be reached
    kRefused,         // WinCC answered with an error
};

// The link's side of an acknowledgement, with the reason why it failed.
class CWinCCAckTarget {
public:
    virtual ~CWinCCAckTarget() = default;

    // One attempt; *reason (may be null) gets "%08X <text>" of WinCC's error when refused
    // or when the runtime could not be reached. Any thread.
    virtual WinCCAckResult TryAcknowledge(int32_t number, std::string* reason) = 0;
};
