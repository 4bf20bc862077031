#pragma once

// Acknowledging a message in WinCC by its number: the one thing the acknowledgement feedback
// needs of the alarm link.

#include <cstdint>

class CWinCCAcknowledge {
public:
    virtual ~CWinCCAcknowledge() = default;

    // Acknowledges in WinCC the first catalogue record with this number; false when there is
    // none or WinCC refused. Any thread.
    virtual bool AcknowledgeInWinCC(int32_t number) = 0;
};
