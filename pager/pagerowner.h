#pragma once

// What the pager needs from the main window that owns it: the settings it reads, the
// station's identity and state, the diagnostics output, the WinCC acknowledgement and the
// kept Tavrix object. The pager is coded against this interface so that it is tested with
// a small fake owner and the main window only has to answer these calls.

#include <cstdint>
#include <string>

#include "pager/pagersnapshot.h"
#include "platform/com/com.h"

class CPagerOwner {
public:
    virtual ~CPagerOwner() = default;

    // Settings, ServerName and m_nState read together; called on any thread.
    virtual PagerSnapshot GetPagerSnapshot() const = 0;
    // Whether diagnostics are switched on; called on any thread. The signature is the
    // alarm link's own, so an owner that is also the link answers both with one override.
    virtual bool IsDiagnosticsOn() = 0;
    // One diagnostics line; dropped by the owner while diagnostics are off. Shared with the
    // alarm link like IsDiagnosticsOn.
    virtual void WriteDiagnostics(const std::string& text) = 0;
    // Acknowledges in WinCC the first catalogue record with this number; false when there
    // is none or WinCC refused. Called on any thread; the link serialises it. Named apart
    // from the link's ResetMsgByNumber, so that an owner that is also the link hides
    // neither.
    virtual bool AcknowledgeInWinCC(int32_t number) = 0;
    // The kept server object m_pTavrix; empty when it does not exist.
    virtual ComPtr<IUnknown> GetTavrix() const = 0;
    // Replaces the kept server object (empty to drop it); the old one is released. Called on
    // the window thread when the object is made again after its server went away.
    virtual void SetTavrix(ComPtr<IUnknown> tavrix) = 0;
};
