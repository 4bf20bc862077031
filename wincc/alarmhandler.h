#pragma once

// The alarm handler interface: what the alarm link calls when WinCC reports something. The
// link owns this interface; whoever forwards the alarms implements it, every operation of it,
// so that no handler drops an alarm by a missing override. The link's diagnostics lines go to
// the diagnostics interface it is handed beside the handler.

#include <cstdint>

#include "wincc/winccalarm.h"

class IWinCCAlarmHandler {
public:
    virtual ~IWinCCAlarmHandler() = default;

    // WinCC ended or the project was deactivated, after the link disconnected.
    virtual void OnShutdown() = 0;
    // The three alarm events get a copy of the updated catalogue record; no lock is held.
    virtual void OnAlarmNew(CWinCCAlarm alarm) = 0;
    virtual void OnAlarmSigned(CWinCCAlarm alarm) = 0;
    virtual void OnAlarmGone(CWinCCAlarm alarm) = 0;
    // A message the catalogue does not hold changed its state (as WinCC reported it, any
    // state): the catalogue wants a new import, and the event cannot be forwarded. No lock
    // is held.
    virtual void OnAlarmNotConfigured(int32_t number, uint32_t state) = 0;
};
