#pragma once

// Where the diagnostics lines of every part go: the link, the forwarding, the outbox, the
// acknowledgement keeper and feedback, the mirroring. The station's output sends them to the
// trace viewer while diagnostics are on; tests record them. Any thread.

#include <string>

class IDiagnostics {
public:
    virtual ~IDiagnostics() = default;

    // Whether diagnostics are switched on, asked before a line that costs formatting work.
    virtual bool IsDiagnosticsOn() = 0;
    // One diagnostics text; dropped while diagnostics are off.
    virtual void WriteDiagnostics(const std::string& text) = 0;
    // A text the operator must be able to find whatever the switch says: a page not forwarded,
    // a refusal, a store that fails. By default a diagnostics text like any other.
    virtual void WriteAlways(const std::string& text) { WriteDiagnostics(text); }
};
