#pragma once

// The two sides of acknowledging a message in WinCC by its number. The acknowledgement
// feedback of the pager hands its requests to an IWinCCAcknowledger: the acknowledgement
// keeper (CWinCCAckKeeper), which asks the link and keeps what the link cannot take now. The
// keeper asks the link through IWinCCAckLink: the alarm link itself (CWinCCInterface), one
// attempt with the reason it failed.

#include <cstdint>
#include <string>

class IWinCCAcknowledger {
public:
    virtual ~IWinCCAcknowledger() = default;

    // Acknowledges in WinCC the first catalogue record with this number; false when there is
    // none or WinCC refused or did not take it now. Any thread.
    virtual bool AcknowledgeInWinCC(int32_t number) = 0;
    // The station's redundancy state is not known yet (a connection is being made): the
    // acknowledgement is to be made once it is known, and only if the station is active then.
    // Any thread.
    virtual void AcknowledgeOnceActive(int32_t number) = 0;
};

// What became of one request to acknowledge a message in WinCC.
enum class WinCCAckResult {
    kAcknowledged,    // WinCC took it
    kNotInCatalogue,  // the catalogue has no such message; WinCC was not asked
    kLinkDown,        // no message service runs, the runtime could not be reached, or the
                      // link is stopping
    kRefused,         // WinCC answered with an error
};

class IWinCCAckLink {
public:
    virtual ~IWinCCAckLink() = default;

    // One attempt; *reason (may be null) gets "%08X <text>" of WinCC's error when refused
    // or when the runtime could not be reached. Any thread.
    virtual WinCCAckResult TryAcknowledge(int32_t number, std::string* reason) = 0;
};
