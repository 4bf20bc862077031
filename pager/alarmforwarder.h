#pragma once

// The alarm handlers: they turn a WinCC message's come, acknowledged and gone events into
// Tavrix commands and append them to the outbox, which delivers them. The forwarder is the
// alarm link's handler; it reads one published snapshot of the settings per event. An event
// that comes before the station's redundancy state is known (right after a connection) is
// held, in order, and decided by the state once it is known: forwarded when the station is
// active, dropped when not.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib/utils/diagnostics.h"
#include "pager/outbox.h"
#include "pager/pagersnapshot.h"
#include "wincc/alarmhandler.h"
#include "wincc/winccalarm.h"

class CAlarmForwarder : public IWinCCAlarmHandler {
public:
    // Kinds of SendAlarmMessage: which prefix the text of the call gets.
    enum Kind { kCome = 0, kSigned = 1, kGone = 2 };

    // Events held at most while the state is not known; beyond, an event is dropped with a line.
    static constexpr size_t kMaxHeld = 100000;

    // Settings, diagnostics and outbox must outlive the forwarder; onShutdown (may be empty)
    // is told when WinCC ended or deactivated the project, on the thread that noticed it.
    CAlarmForwarder(const CPagerSnapshotBoard& settings, IDiagnostics& diagnostics,
                    CPagerOutbox& outbox, std::function<void()> onShutdown = {})
        : m_settings(settings),
          m_diagnostics(diagnostics),
          m_outbox(outbox),
          m_onShutdown(std::move(onShutdown)) {}

    void OnShutdown() override;
    void OnAlarmNew(CWinCCAlarm alarm) override;
    void OnAlarmSigned(CWinCCAlarm alarm) override;
    void OnAlarmGone(CWinCCAlarm alarm) override;

    // The station published a snapshot: once it knows the redundancy state, the events held
    // until then are decided by it. Any thread.
    void OnStateKnown();
    // How many events wait for the state.
    size_t HeldEvents() const;

private:
    enum class Event { kNew, kSigned, kGone };
    struct HeldEvent {
        Event event;
        CWinCCAlarm alarm;
    };

    void Handle(Event event, CWinCCAlarm alarm);
    // The caller holds m_mutex; lines are written by the caller after it let go.
    void DecideHeld(const PagerSnapshot& settings, std::vector<std::string>& lines);
    void Decide(Event event, const CWinCCAlarm& alarm, const PagerSnapshot& settings,
                std::vector<std::string>& lines);
    // Raises a call for the record (kind 0 come, 1 acknowledged, 2 gone); its MsgNew line
    // is written whether it sends or not.
    void SendAlarmMessage(const CWinCCAlarm& alarm, int kind, const PagerSnapshot& settings,
                          std::vector<std::string>& lines);
    // Appends one command about the call cliId to the outbox.
    void Queue(PagerCommandKind kind, std::string command, const std::string& cliId,
               std::vector<std::string>& lines);

    const CPagerSnapshotBoard& m_settings;
    IDiagnostics& m_diagnostics;
    CPagerOutbox& m_outbox;
    std::function<void()> m_onShutdown;
    // Keeps the events in their order: held ones are decided before any later one.
    mutable std::mutex m_mutex;
    std::vector<HeldEvent> m_held;
};
