#pragma once

// The alarm handler interface: what the alarm link calls when WinCC reports something. The
// link owns this interface; whoever forwards the alarms implements it. Every operation has a
// default that does nothing.

#include <string>

#include "wincc/winccalarm.h"

class CWinCCAlarmHandler {
public:
    virtual ~CWinCCAlarmHandler() = default;

    // WinCC ended or the project was deactivated, after the link disconnected.
    virtual void OnShutdown() {}
    // The three alarm events get a copy of the updated catalogue record; no lock is held.
    virtual void OnAlarmNew(CWinCCAlarm /*alarm*/) {}
    virtual void OnAlarmSigned(CWinCCAlarm /*alarm*/) {}
    virtual void OnAlarmGone(CWinCCAlarm /*alarm*/) {}
    // Asked before a diagnostics line that costs formatting work.
    virtual bool IsDiagnosticsOn() { return false; }
    virtual void WriteDiagnostics(const std::string& /*text*/) {}
};
