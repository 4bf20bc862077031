#include "pager/alarmforwarder.h"

#include "config/settingmodes.h"
#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "pager/tavrixsend.h"
#include "platform/tavrix/language.h"

void CAlarmForwarder::OnShutdown() {
    if (m_onShutdown) m_onShutdown();
}

bool CAlarmForwarder::IsDiagnosticsOn() {
    return m_diagnostics.IsDiagnosticsOn();
}

void CAlarmForwarder::WriteDiagnostics(const std::string& text) {
    m_diagnostics.WriteDiagnostics(text);
}

void CAlarmForwarder::OnAlarmNew(CWinCCAlarm alarm) {
    const auto snapshot = m_settings.Get();
    const PagerSnapshot& settings = *snapshot;
    if (!settings.m_bProjectOwned) return;
    if (!IsActiveStation(settings.m_nState)) return;
    SendAlarmMessage(alarm, kCome, settings);
}

void CAlarmForwarder::OnAlarmSigned(CWinCCAlarm alarm) {
    const auto snapshot = m_settings.Get();
    const PagerSnapshot& settings = *snapshot;
    if (!settings.m_bProjectOwned) return;
    if (!IsActiveStation(settings.m_nState)) return;
    std::string cliId = PagerClientCallId(settings.m_strServerName, alarm.GetNumber());
    switch (settings.m_nHandleSigning) {
        case kSigningNone:
            break;
        case kSigningAsMessage:
            SendAlarmMessage(alarm, kSigned, settings);
            break;
        case kSigningAsAcknowledgement:
            Send(TavrixSignCidCommand(cliId), "Morlec: OnAlarmSigned", cliId);
            break;
        case kSigningAsAbort:
            Send(TavrixAbortCidCommand(cliId), "Morlec: OnAlarmAborted", cliId);
            break;
        default:
            WriteDiagnostics(
                UtilsFormatText("Morlec: OnAlarmAborted: invalid m_nHandleSigning=%d\n",
                                settings.m_nHandleSigning));
            break;
    }
}

void CAlarmForwarder::OnAlarmGone(CWinCCAlarm alarm) {
    const auto snapshot = m_settings.Get();
    const PagerSnapshot& settings = *snapshot;
    if (!settings.m_bProjectOwned) return;
    if (!IsActiveStation(settings.m_nState)) return;
    switch (settings.m_nHandleGoing) {
        case kGoingNone:
            break;
        case kGoingAsMessage:
            SendAlarmMessage(alarm, kGone, settings);
            break;
        case kGoingAsGoneEvent: {
            const std::string cliId =
                PagerClientCallId(settings.m_strServerName, alarm.GetNumber());
            Send(TavrixGoneCidCommand(cliId), "Morlec: OnAlarmGone", cliId);
            break;
        }
        default:
            WriteDiagnostics(UtilsFormatText("Morlec: OnAlarmGone: invalid m_nHandleGoing=%d\n",
                                             settings.m_nHandleGoing));
            break;
    }
}

void CAlarmForwarder::SendAlarmMessage(const CWinCCAlarm& alarm, int kind,
                                       const PagerSnapshot& settings) {
    WriteDiagnostics(UtilsFormatText(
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
    Send(TavrixSend2CommandFitted(target, text, prio, cliId, nullptr), "Morlec: SendAlarmMessage",
         cliId);
}

void CAlarmForwarder::Send(const std::string& command, const char* operation,
                           const std::string& cliId) {
    try {
        const std::string result = PagerSendAlarmCommand(command);
        if (PagerIsRefusal(result)) {
            WriteDiagnostics(std::string(operation) + ": " + result + ", ID=" + cliId + "\n");
        }
    } catch (const ComError& error) {
        WriteDiagnostics(PagerComErrorLine(operation, error));
    }
}
