#pragma once

// One consistent copy of everything the alarm handlers and the event sink read: the
// settings of the record, ServerName and the station's redundancy state. The window thread
// may change the settings at any time; the handlers take one snapshot per event so that a
// single event never sees half of a change.

#include <cstdint>
#include <string>

#include "wincc/winccstates.h"

class CMorlecSettings;

struct PagerSnapshot {
    bool m_bSendAllMessages = false;
    std::string m_strDefaultTarget;
    std::string m_strTxtComming;
    std::string m_strTxtSigned;
    std::string m_strTxtGoing;
    bool m_bUseMessagePriority = false;
    int32_t m_nHandleSigning = 0;  // a HandleSigningMode, or what the file held
    int32_t m_nHandleGoing = 0;    // a HandleGoingMode, or what the file held
    bool m_bSignTavrixToCC = false;
    std::string m_strServerName;
    int32_t m_nState = kRedundancyNotRead;  // a WinCCRedundancyState
};

// The snapshot of the settings record with this station's ServerName and redundancy state;
// the owner calls it under the lock that guards all three.
PagerSnapshot MakePagerSnapshot(const CMorlecSettings& settings, const std::string& serverName,
                                int32_t state);
