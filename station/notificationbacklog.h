#pragma once

// What the supervision tick makes of the backlog of notifications that wait for the alarm
// handlers: a queue at its bound means the client has stopped taking notifications from
// WinCC until the handlers catch up, and a connection given up past the hard limit means
// notifications may be missing. Both are said in the diagnostics and shown in the status
// line, never left silent.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/odk/odk.h"

class CNotificationBacklog {
public:
    // One tick's look at the backlog; returns the diagnostics lines to write (none while
    // nothing changed).
    std::vector<std::string> Watch(const OdkCallbackBacklog& backlog);

    // True from a look that found the queue at its bound (or held at it since the last
    // look) until a look finds it below again.
    bool IsCongested() const { return m_bCongested; }
    // The status line while congested.
    std::string StatusText() const;

private:
    bool m_bCongested = false;
    uint64_t m_nStalls = 0;
    uint64_t m_nOverflows = 0;
    size_t m_nQueued = 0;
};
