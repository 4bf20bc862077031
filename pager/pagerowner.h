#pragma once

// What the pager needs from the main window that owns it: the settings it reads, the
// station's identity and state, the diagnostics output, the WinCC acknowledgement and the
// kept Tavrix object. The pager is coded against this interface so that it is tested with
// a small fake owner and the main window only has to answer these calls.

#include <cstdint>
#include <string>

#include "platform/com/com.h"

// One consistent copy of everything the alarm handlers and the event sink read. The window
// thread may change the settings at any time; the handlers take one snapshot per event so
// that a single event never sees half of a change.
struct PagerSnapshot {
    bool SendAllMessages = false;
    std::string DefaultTarget;
    std::string TxtComming;
    std::string TxtSigned;
    std::string TxtGoing;
    bool UseMessagePriority = false;
    int m_nHandleSigning = 0;
    int m_nHandleGoing = 0;
    bool SignTavrixToCC = false;
    std::string ServerName;
    int m_nState = -1;
};

class CPagerOwner {
public:
    virtual ~CPagerOwner() = default;

    // Settings, ServerName and m_nState read together; called on any thread.
    virtual PagerSnapshot GetPagerSnapshot() const = 0;
    // Whether diagnostics are switched on; called on any thread.
    virtual bool IsDiagnosticsOn() = 0;
    // One diagnostics line; dropped by the owner while diagnostics are off.
    virtual void WriteDiagnostics(const std::string& text) = 0;
    // Acknowledges in WinCC the first catalogue record with this number; false when there
    // is none or WinCC refused. Called on any thread; the link serialises it.
    virtual bool ResetMsgByNumber(int32_t number) = 0;
    // The kept server object m_pTavrix; empty when it does not exist.
    virtual ComPtr<IUnknown> GetTavrix() const = 0;
};
