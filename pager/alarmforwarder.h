#pragma once

// The alarm handlers: they turn a WinCC message's come, acknowledged and gone events into
// Tavrix commands. The forwarder is the alarm link's handler; it keeps no state, reads one
// published snapshot of the settings per event and handles its event completely.

#include <functional>
#include <utility>

#include "pager/pagerlinks.h"
#include "wincc/alarmhandler.h"
#include "wincc/winccalarm.h"

class CAlarmForwarder : public CWinCCAlarmHandler {
public:
    // Kinds of SendAlarmMessage: which prefix the text of the call gets.
    enum Kind { kCome = 0, kSigned = 1, kGone = 2 };

    // Settings and diagnostics must outlive the forwarder; onShutdown (may be empty) is told
    // when WinCC ended or deactivated the project, on the thread that noticed it.
    CAlarmForwarder(const CPagerSnapshotBoard& settings, CPagerDiagnostics& diagnostics,
                    std::function<void()> onShutdown = {})
        : m_settings(settings), m_diagnostics(diagnostics), m_onShutdown(std::move(onShutdown)) {}

    void OnShutdown() override;
    void OnAlarmNew(CWinCCAlarm alarm) override;
    void OnAlarmSigned(CWinCCAlarm alarm) override;
    void OnAlarmGone(CWinCCAlarm alarm) override;
    bool IsDiagnosticsOn() override;
    void WriteDiagnostics(const std::string& text) override;

    // Raises a call for the record with the given settings (kind 0 come, 1 acknowledged,
    // 2 gone); logs its MsgNew line whether it sends or not.
    void SendAlarmMessage(const CWinCCAlarm& alarm, int kind, const PagerSnapshot& settings);

private:
    // Sends one command about the call cliId. A COM error is logged as
    // "<operation>: COM error %08lX\n", a command the server refused as
    // "<operation>: <its answer>, ID=<cliId>\n", so no alarm is dropped without a line.
    void Send(const std::string& command, const char* operation, const std::string& cliId);

    const CPagerSnapshotBoard& m_settings;
    CPagerDiagnostics& m_diagnostics;
    std::function<void()> m_onShutdown;
};
