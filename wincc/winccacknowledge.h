#pragma once

// The two sides of acknowledging a message in WinCC by its number. The acknowledgement
// feedback of the pager hands its requests to an IWinCCAcknowledger: the acknowledgement
// keeper (CWinCCAckKeeper), which asks the link and keeps what the link cannot take now. The
// keeper asks the link through IWinCCAckLink: the alarm link itself (CWinCCInterface), one
// attempt with the reason it failed.

#include <cstdint>
#include <string>

// One acknowledgement a recipient made, as the feedback hands it over: the message's number,
// and for the page log what the event said of the call.
struct WinCCAckRequest {
    int32_t number = 0;
    std::string callId;     // the client call id the event names; empty where not known
    std::string recipient;  // who signed, when the event names them; empty otherwise
};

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
    // The same two with what the event tells of the call, which the acknowledgement keeper
    // writes to its page log rows; an acknowledger that keeps no log uses the number alone.
    virtual bool AcknowledgeSigned(const WinCCAckRequest& request) {
        return AcknowledgeInWinCC(request.number);
    }
    virtual void AcknowledgeSignedOnceActive(const WinCCAckRequest& request) {
        AcknowledgeOnceActive(request.number);
    }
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
