#include "pager/alarmforwarder.h"

#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "pager/tavrixsend.h"
#include "platform/tavrix/language.h"

void CAlarmForwarder::OnAlarmNew(const CWinCCAlarm& alarm) {
    PagerSnapshot settings = m_owner.GetPagerSnapshot();
    if (!IsActiveStation(settings.m_nState)) return;
    SendAlarmMessage(alarm, kCome, settings);
}

void CAlarmForwarder::OnAlarmSigned(const CWinCCAlarm& alarm) {
    PagerSnapshot settings = m_owner.GetPagerSnapshot();
    if (!IsActiveStation(settings.m_nState)) return;
    std::string cliId = PagerClientCallId(settings.ServerName, alarm.m_nNumber);
    switch (settings.m_nHandleSigning) {
        case 0:
            break;
        case 1:
            SendAlarmMessage(alarm, kSigned, settings);
            break;
        case 2:
            Send(TavrixSignCidCommand(cliId), "Morlec: OnAlarmSigned");
            break;
        case 3:
            Send(TavrixAbortCidCommand(cliId), "Morlec: OnAlarmAborted");
            break;
        default:
            m_owner.WriteDiagnostics(
                UtilsFormatText("Morlec: OnAlarmAborted: invalid m_nHandleSigning=%d\n",
                                settings.m_nHandleSigning));
            break;
    }
}

void CAlarmForwarder::OnAlarmGone(const CWinCCAlarm& alarm) {
    PagerSnapshot settings = m_owner.GetPagerSnapshot();
    if (!IsActiveStation(settings.m_nState)) return;
    switch (settings.m_nHandleGoing) {
        case 0:
            break;
        case 1:
            SendAlarmMessage(alarm, kGone, settings);
            break;
        case 2:
            Send(TavrixGoneCidCommand(PagerClientCallId(settings.ServerName, alarm.m_nNumber)),
                 "Morlec: OnAlarmGone");
            break;
        default:
            m_owner.WriteDiagnostics(UtilsFormatText(
                "Morlec: OnAlarmGone: invalid m_nHandleGoing=%d\n", settings.m_nHandleGoing));
            break;
    }
}

void CAlarmForwarder::SendAlarmMessage(const CWinCCAlarm& alarm, int kind,
                                       const PagerSnapshot& settings) {
    m_owner.WriteDiagnostics(UtilsFormatText(
        "Morlec: MsgNew(%ld): Class=%d, Type=%d, Active=%d, Prio=%d\n     Text=%s\n",
        static_cast<long>(alarm.m_nNumber), alarm.m_wClass, alarm.m_wType, alarm.m_bActive ? 1 : 0,
        alarm.m_nPrio, alarm.m_strText.c_str()));
    if (!settings.SendAllMessages && !alarm.m_bActive) return;

    const std::string& prefix = kind == kCome     ? settings.TxtComming
                                : kind == kSigned ? settings.TxtSigned
                                                  : settings.TxtGoing;
    std::string text = alarm.m_strSendText;
    if (text.empty()) text = alarm.m_strText;
    if (text.empty()) text = UtilsLongToText(alarm.m_nNumber);
    if (!prefix.empty()) text = prefix + " " + text;

    int prio = settings.UseMessagePriority ? alarm.m_nPrio : 0;
    std::string cliId = PagerClientCallId(settings.ServerName, alarm.m_nNumber);
    std::string target = alarm.m_strTarget;
    if (target.empty()) target = settings.DefaultTarget;
    if (target.empty()) return;

    Send(TavrixSend2Command(target, text, prio, cliId), "Morlec: SendAlarmMessage");
}

void CAlarmForwarder::Send(const std::string& command, const char* operation) {
    try {
        TavrixSendAlarmCommand(command);
    } catch (const ComError& error) {
        m_owner.WriteDiagnostics(TavrixComErrorLine(operation, error));
    }
}
