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
};
