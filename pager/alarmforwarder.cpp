#include "pager/alarmforwarder.h"

#include "config/settingmodes.h"
#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "platform/tavrix/language.h"

void CAlarmForwarder::OnShutdown() {
    if (m_onShutdown) m_onShutdown();
}

void CAlarmForwarder::OnAlarmNew(CWinCCAlarm alarm) {
    Handle(Event::kNew, std::move(alarm));
}

void CAlarmForwarder::OnAlarmSigned(CWinCCAlarm alarm) {
    Handle(Event::kSigned, std::move(alarm));
}

void CAlarmForwarder::OnAlarmGone(CWinCCAlarm alarm) {
    Handle(Event::kGone, std::move(alarm));
}

void CAlarmForwarder::Handle(Event event, CWinCCAlarm alarm) {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        const auto snapshot = m_settings.Get();
        if (snapshot->m_nState == kRedundancyNotRead) {
            if (m_held.size() < kMaxHeld) {
                m_held.push_back({event, std::move(alarm)});
            } else {
                lines.push_back(UtilsFormatText(
                    "Morlec: %zu events wait for the redundancy state, event of message %ld "
                    "dropped\n",
                    m_held.size(), static_cast<long>(alarm.GetNumber())));
            }
        } else {
            DecideHeld(*snapshot, lines);
            Decide(event, alarm, *snapshot, lines);
        }
    }
    for (const std::string& line : lines) m_diagnostics.WriteDiagnostics(line);
}

void CAlarmForwarder::OnStateKnown() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        if (m_held.empty()) return;
        const auto snapshot = m_settings.Get();
        if (snapshot->m_nState == kRedundancyNotRead) return;
        DecideHeld(*snapshot, lines);
    }
    for (const std::string& line : lines) m_diagnostics.WriteDiagnostics(line);
}

size_t CAlarmForwarder::HeldEvents() const {
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

void CAlarmForwarder::DecideHeld(const PagerSnapshot& settings, std::vector<std::string>& lines) {
    std::vector<HeldEvent> held;
    held.swap(m_held);
    for (const HeldEvent& one : held) Decide(one.event, one.alarm, settings, lines);
}

void CAlarmForwarder::Decide(Event event, const CWinCCAlarm& alarm, const PagerSnapshot& settings,
                             std::vector<std::string>& lines) {
    if (!settings.m_bProjectOwned) return;
    if (!IsActiveStation(settings.m_nState)) return;
    const std::string cliId = PagerClientCallId(settings.m_strServerName, alarm.GetNumber());
    if (event == Event::kNew) {
        SendAlarmMessage(alarm, kCome, settings, lines);
    } else if (event == Event::kSigned) {
        switch (settings.m_nHandleSigning) {
            case kSigningNone:
                break;
            case kSigningAsMessage:
                SendAlarmMessage(alarm, kSigned, settings, lines);
                break;
            case kSigningAsAcknowledgement:
                Queue(PagerCommandKind::kSignCid, TavrixSignCidCommand(cliId), cliId, lines);
                break;
            case kSigningAsAbort:
                Queue(PagerCommandKind::kAbortCid, TavrixAbortCidCommand(cliId), cliId, lines);
                break;
            default:
                lines.push_back(
                    UtilsFormatText("Morlec: OnAlarmAborted: invalid m_nHandleSigning=%d\n",
                                    settings.m_nHandleSigning));
                break;
        }
    } else {
        switch (settings.m_nHandleGoing) {
            case kGoingNone:
                break;
            case kGoingAsMessage:
                SendAlarmMessage(alarm, kGone, settings, lines);
                break;
            case kGoingAsGoneEvent:
                Queue(PagerCommandKind::kGoneCid, TavrixGoneCidCommand(cliId), cliId, lines);
                break;
            default:
                lines.push_back(UtilsFormatText("Morlec: OnAlarmGone: invalid m_nHandleGoing=%d\n",
                                                settings.m_nHandleGoing));
                break;
        }
    }
}

void CAlarmForwarder::SendAlarmMessage(const CWinCCAlarm& alarm, int kind,
                                       const PagerSnapshot& settings,
                                       std::vector<std::string>& lines) {
    lines.push_back(UtilsFormatText(
        "Morlec: MsgNew(%ld): Class=%d, Type=%d, Active=%d, Prio=%d\n     Text=%s\n",
        static_cast<long>(alarm.GetNumber()), alarm.m_wClass, alarm.m_wType,
        alarm.m_bActive ? 1 : 0, alarm.m_nPrio, alarm.m_strText.c_str()));
    if (!settings.m_bSendAllMessages && !alarm.m_bActive) return;

    const std::string& prefix = kind == kCome     ? settings.m_strTxtComming
                                : kind == kSigned ? settings.m_strTxtSigned
                                                  : settings.m_strTxtGoing;
    std::string text = alarm.m_strSendText;
    if (text.empty()) text = alarm.m_strText;
    if (text.empty()) text = UtilsLongToText(alarm.GetNumber());
    if (!prefix.empty()) text = prefix + " " + text;

    int prio = settings.m_bUseMessagePriority ? alarm.m_nPrio : 0;
    std::string cliId = PagerClientCallId(settings.m_strServerName, alarm.GetNumber());
    std::string target = alarm.m_strTarget;
    if (target.empty()) target = settings.m_strDefaultTarget;
    if (target.empty()) return;

    // A text the server would refuse (a control character, more than it takes) goes out
    // cleaned and shortened: a page with a blank or a cut text beats no page at all.
    Queue(PagerCommandKind::kSend2, TavrixSend2CommandFitted(target, text, prio, cliId, nullptr),
          cliId, lines);
}

void CAlarmForwarder::Queue(PagerCommandKind kind, std::string command, const std::string& cliId,
                            std::vector<std::string>& lines) {
    std::string refusal;
    if (!m_outbox.Append({kind, cliId, std::move(command)}, &refusal)) lines.push_back(refusal);
}
