#pragma once

// The alarm handlers: they turn a WinCC message's come, acknowledged and gone events into
// Tavrix commands and append them to the outbox, which delivers them. The forwarder is the
// alarm link's handler; it reads one published snapshot of the settings per event. An event
// that comes before the station's redundancy state is known (right after a connection) is
// held, in order, and decided by the state once it is known: forwarded when the station is
// active, dropped when not.
//
// Every event goes to the page log as two rows: the event (came, acknowledged, gone) with
// the project, the message, its class and the text and recipient as sent, and what became
// of it: queued with its command and call id, or not forwarded with the reason. The
// reasons, in the order they are asked: the project is run by another instance, the station
// is not active (Standby), the message is not in the catalogue, the handling of the kind is
// off (also an invalid mode), the message is not selected, it has no recipient, the outbox
// (or the queue of events that wait for the state) is full.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib/utils/diagnostics.h"
#include "pager/outbox.h"
#include "pager/pagersnapshot.h"
#include "store/pagerecorder.h"
#include "wincc/alarmhandler.h"
#include "wincc/winccalarm.h"

class CAlarmForwarder : public IWinCCAlarmHandler {
public:
    // Kinds of SendAlarmMessage: which prefix the text of the call gets.
    enum Kind { kCome = 0, kSigned = 1, kGone = 2 };

    // Events held at most while the state is not known; beyond, an event is dropped with a line.
    static constexpr size_t kMaxHeld = 100000;

    // Settings, diagnostics, outbox and recorder must outlive the forwarder; onShutdown (may
    // be empty) is told when WinCC ended or deactivated the project, on the thread that
    // noticed it.
    CAlarmForwarder(const CPagerSnapshotBoard& settings, IDiagnostics& diagnostics,
                    CPagerOutbox& outbox, IPageRecorder& recorder,
                    std::function<void()> onShutdown = {})
        : m_settings(settings),
          m_diagnostics(diagnostics),
          m_outbox(outbox),
          m_recorder(recorder),
          m_onShutdown(std::move(onShutdown)) {}

    void OnShutdown() override;
    void OnAlarmNew(CWinCCAlarm alarm) override;
    void OnAlarmSigned(CWinCCAlarm alarm) override;
    void OnAlarmGone(CWinCCAlarm alarm) override;
    // A come, acknowledgement or gone of a message the catalogue lacks is logged as not
    // forwarded, not in the catalogue; any other state is no event and leaves no row.
    void OnAlarmNotConfigured(int32_t number, uint32_t state) override;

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
        bool inCatalogue;
    };
    // What became of one event: the text and recipient as sent (or as a call would carry
    // them), and either the command to queue or the reason not to.
    struct Decision {
        std::string text;
        std::string recipient;
        NotForwardedReason reason = NotForwardedReason::kNone;
        std::string detail;
        PagerCommandKind kind = PagerCommandKind::kSend2;
        std::string command;  // empty: not forwarded
    };

    void Handle(Event event, CWinCCAlarm alarm, bool inCatalogue);
    // The caller holds m_mutex for these; lines are written by the caller after it let go.
    void DecideHeld(const PagerSnapshot& settings, std::vector<std::string>& lines);
    void Decide(const HeldEvent& held, const PagerSnapshot& settings,
                std::vector<std::string>& lines);
    // Raises a call for the record (kind 0 come, 1 acknowledged, 2 gone); its MsgNew line
    // is written whether it sends or not.
    void SendAlarmMessage(const CWinCCAlarm& alarm, int kind, const PagerSnapshot& settings,
                          const std::string& cliId, Decision& decision,
                          std::vector<std::string>& lines);
    // Appends the decided command to the outbox (or learns it is full) and records the
    // event's two rows.
    void Conclude(const HeldEvent& held, const PagerSnapshot& settings, const std::string& cliId,
                  Decision decision, std::vector<std::string>& lines);

    const CPagerSnapshotBoard& m_settings;
    IDiagnostics& m_diagnostics;
    CPagerOutbox& m_outbox;
    IPageRecorder& m_recorder;
    std::function<void()> m_onShutdown;
    // Keeps the events in their order: held ones are decided before any later one.
    mutable std::mutex m_mutex;
    std::vector<HeldEvent> m_held;
};
