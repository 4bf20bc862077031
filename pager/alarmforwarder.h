#pragma once

// The alarm handlers of the main window: they turn a WinCC message's come, acknowledged and
// gone events into Tavrix commands. They keep no state; each call reads one snapshot of the
// owner's settings and handles its event completely.

#include "pager/pagerowner.h"
#include "wincc/winccalarm.h"

class CAlarmForwarder {
public:
    // Kinds of SendAlarmMessage: which prefix the text of the call gets.
    enum Kind { kCome = 0, kSigned = 1, kGone = 2 };

    explicit CAlarmForwarder(CPagerOwner& owner) : m_owner(owner) {}

    void OnAlarmNew(const CWinCCAlarm& alarm);
    void OnAlarmSigned(const CWinCCAlarm& alarm);
    void OnAlarmGone(const CWinCCAlarm& alarm);

    // Raises a call for the record with the given settings (kind 0 come, 1 acknowledged,
    // 2 gone); logs its MsgNew line whether it sends or not.
    void SendAlarmMessage(const CWinCCAlarm& alarm, int kind, const PagerSnapshot& settings);

private:
    // Sends one command about the call cliId. A COM error is logged as
    // "<operation>: COM error %08lX\n", a command the server refused as
    // "<operation>: <its answer>, ID=<cliId>\n", so no alarm is dropped without a line.
    void Send(const std::string& command, const char* operation, const std::string& cliId);

    CPagerOwner& m_owner;
};
