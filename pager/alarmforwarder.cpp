#include "pager/alarmforwarder.h"

#include "config/settingmodes.h"
#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "platform/tavrix/language.h"

namespace {

// The message's text as a call carries it: the alternative text, else WinCC's, else the
// number; with the prefix and one blank before it when there is one.
std::string CallText(const CWinCCAlarm& alarm, const std::string& prefix) {
    std::string text = alarm.m_strSendText;
    if (text.empty()) text = alarm.m_strText;
    if (text.empty()) text = UtilsLongToText(alarm.GetNumber());
    if (!prefix.empty()) text = prefix + " " + text;
    return text;
}

// The record's recipient, else the default one; empty when there is neither.
const std::string& CallRecipient(const CWinCCAlarm& alarm, const PagerSnapshot& settings) {
    return alarm.m_strTarget.empty() ? settings.m_strDefaultTarget : alarm.m_strTarget;
}

// A refusal line of the outbox without its line end, as the row's detail.
std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

void CAlarmForwarder::OnShutdown() {
    if (m_onShutdown) m_onShutdown();
}

void CAlarmForwarder::OnAlarmNew(CWinCCAlarm alarm) {
    Handle(Event::kNew, std::move(alarm), true);
}

void CAlarmForwarder::OnAlarmSigned(CWinCCAlarm alarm) {
    Handle(Event::kSigned, std::move(alarm), true);
}

void CAlarmForwarder::OnAlarmGone(CWinCCAlarm alarm) {
    Handle(Event::kGone, std::move(alarm), true);
}

void CAlarmForwarder::OnAlarmNotConfigured(int32_t number, uint32_t state) {
    Event event;
    switch (state) {
        case kMsgStateCome:
            event = Event::kNew;
            break;
        case kMsgStateGo:
            event = Event::kGone;
            break;
        case kMsgStateQuit:
        case kMsgStateQuitSystem:
        case kMsgStateQuitEmergency:
        case kMsgStateQuitHorn:
            event = Event::kSigned;
            break;
        default:
            return;
    }
    CWinCCAlarm alarm;
    alarm.SetNumber(number);
    alarm.m_dwState = state;
    Handle(event, std::move(alarm), false);
}

void CAlarmForwarder::Handle(Event event, CWinCCAlarm alarm, bool inCatalogue) {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        const auto snapshot = m_settings.Get();
        if (snapshot->m_nState == kRedundancyNotRead) {
            if (m_held.size() < kMaxHeld) {
                m_held.push_back({event, std::move(alarm), inCatalogue});
            } else {
                lines.push_back(UtilsFormatText(
                    "Morlec: %zu events wait for the redundancy state, event of message %ld "
                    "dropped\n",
                    m_held.size(), static_cast<long>(alarm.GetNumber())));
                // The queue of held events stands in front of the outbox: the event is lost
                // as one the outbox had no room for.
                Decision decision;
                decision.reason = NotForwardedReason::kOutboxFull;
                decision.detail = WithoutLineEnd(lines.back());
                if (inCatalogue) {
                    decision.text = CallText(alarm, "");
                    decision.recipient = CallRecipient(alarm, *snapshot);
                }
                Conclude({event, alarm, inCatalogue}, *snapshot,
                         PagerClientCallId(snapshot->m_strServerName, alarm.GetNumber()),
                         std::move(decision), lines);
            }
        } else {
            DecideHeld(*snapshot, lines);
            Decide({event, std::move(alarm), inCatalogue}, *snapshot, lines);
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
    for (const HeldEvent& one : held) Decide(one, settings, lines);
}

void CAlarmForwarder::Decide(const HeldEvent& held, const PagerSnapshot& settings,
                             std::vector<std::string>& lines) {
    const CWinCCAlarm& alarm = held.alarm;
    const std::string cliId = PagerClientCallId(settings.m_strServerName, alarm.GetNumber());
    Decision decision;
    if (held.inCatalogue) {
        // Until the rules below choose a call's text, the row names the message as a call
        // about it would: its text without a prefix and its recipient.
        decision.text = CallText(alarm, "");
        decision.recipient = CallRecipient(alarm, settings);
    }
    if (!settings.m_bProjectOwned) {
        decision.reason = NotForwardedReason::kOtherInstance;
    } else if (!IsActiveStation(settings.m_nState)) {
        decision.reason = NotForwardedReason::kStandby;
        decision.detail = UtilsFormatText("redundancy state %d", settings.m_nState);
    } else if (!held.inCatalogue) {
        decision.reason = NotForwardedReason::kNotInCatalogue;
    } else if (held.event == Event::kNew) {
        SendAlarmMessage(alarm, kCome, settings, cliId, decision, lines);
    } else if (held.event == Event::kSigned) {
        switch (settings.m_nHandleSigning) {
            case kSigningNone:
                decision.reason = NotForwardedReason::kHandlingOff;
                break;
            case kSigningAsMessage:
                SendAlarmMessage(alarm, kSigned, settings, cliId, decision, lines);
                break;
            case kSigningAsAcknowledgement:
                decision.kind = PagerCommandKind::kSignCid;
                decision.command = TavrixSignCidCommand(cliId);
                break;
            case kSigningAsAbort:
                decision.kind = PagerCommandKind::kAbortCid;
                decision.command = TavrixAbortCidCommand(cliId);
                break;
            default:
                lines.push_back(
                    UtilsFormatText("Morlec: OnAlarmAborted: invalid m_nHandleSigning=%d\n",
                                    settings.m_nHandleSigning));
                decision.reason = NotForwardedReason::kHandlingOff;
                decision.detail = WithoutLineEnd(lines.back());
                break;
        }
    } else {
        switch (settings.m_nHandleGoing) {
            case kGoingNone:
                decision.reason = NotForwardedReason::kHandlingOff;
                break;
            case kGoingAsMessage:
                SendAlarmMessage(alarm, kGone, settings, cliId, decision, lines);
                break;
            case kGoingAsGoneEvent:
                decision.kind = PagerCommandKind::kGoneCid;
                decision.command = TavrixGoneCidCommand(cliId);
                break;
            default:
                lines.push_back(UtilsFormatText("Morlec: OnAlarmGone: invalid m_nHandleGoing=%d\n",
                                                settings.m_nHandleGoing));
                decision.reason = NotForwardedReason::kHandlingOff;
                decision.detail = WithoutLineEnd(lines.back());
                break;
        }
    }
    Conclude(held, settings, cliId, std::move(decision), lines);
}

void CAlarmForwarder::SendAlarmMessage(const CWinCCAlarm& alarm, int kind,
                                       const PagerSnapshot& settings, const std::string& cliId,
                                       Decision& decision, std::vector<std::string>& lines) {
    lines.push_back(UtilsFormatText(
        "Morlec: MsgNew(%ld): Class=%d, Type=%d, Active=%d, Prio=%d\n     Text=%s\n",
        static_cast<long>(alarm.GetNumber()), alarm.m_wClass, alarm.m_wType,
        alarm.m_bActive ? 1 : 0, alarm.m_nPrio, alarm.m_strText.c_str()));

    const std::string& prefix = kind == kCome     ? settings.m_strTxtComming
                                : kind == kSigned ? settings.m_strTxtSigned
                                                  : settings.m_strTxtGoing;
    decision.text = CallText(alarm, prefix);
    if (!settings.m_bSendAllMessages && !alarm.m_bActive) {
        decision.reason = NotForwardedReason::kNotSelected;
        return;
    }

    int prio = settings.m_bUseMessagePriority ? alarm.m_nPrio : 0;
    if (decision.recipient.empty()) {
        decision.reason = NotForwardedReason::kNoRecipient;
        return;
    }

    // A text the server would refuse (a control character, more than it takes) goes out
    // cleaned and shortened: a page with a blank or a cut text beats no page at all.
    decision.kind = PagerCommandKind::kSend2;
    decision.command =
        TavrixSend2CommandFitted(decision.recipient, decision.text, prio, cliId, nullptr);
}

void CAlarmForwarder::Conclude(const HeldEvent& held, const PagerSnapshot& settings,
                               const std::string& cliId, Decision decision,
                               std::vector<std::string>& lines) {
    PageLogEntry row;
    row.step = held.event == Event::kNew      ? PageStep::kCame
               : held.event == Event::kSigned ? PageStep::kAcknowledged
                                              : PageStep::kGone;
    row.project = settings.m_strProject;
    row.messageNumber = held.alarm.GetNumber();
    if (held.inCatalogue) row.messageClass = UtilsLongToText(held.alarm.m_wClass);
    row.text = std::move(decision.text);
    row.recipient = std::move(decision.recipient);
    row.callId = cliId;
    PageLogEntry outcome = row;

    if (!decision.command.empty()) {
        // The event's row and the decision go with the command into the store's transaction.
        outcome.step = PageStep::kQueued;
        outcome.command = decision.command;
        PagerCommand command{decision.kind, cliId, decision.command};
        command.logRows = {row, outcome};
        std::string refusal;
        if (m_outbox.Append(std::move(command), &refusal)) return;
        lines.push_back(refusal);
        decision.reason = NotForwardedReason::kOutboxFull;
        decision.detail = WithoutLineEnd(refusal);
        decision.command.clear();
    }
    m_recorder.Record(std::move(row));
    outcome.step = PageStep::kNotForwarded;
    outcome.command.clear();
    outcome.reason = decision.reason;
    outcome.detail = std::move(decision.detail);
    m_recorder.Record(std::move(outcome));
}
