/*
 * Turns the notifications of the message service into calls of the alarm handler. MsgNotification
 * deals with a shutdown itself, drops codes it has no name for and passes each item of the others
 * to HandleNotifyItem. That applies the new state to the catalogue and lets the outcome decide
 * whether the handler hears of it. Diagnostics lines accompany the path, but do not steer it.
 */
#include "wincc/msgnotification.h"

#include <utility>

#include "lib/utils/utils.h"
#include "platform/text/fields.h"
#include "platform/trace/devtrace.h"
#include "wincc/winccstates.h"

namespace {

struct NamedValue {
    DWORD value;
    const char* name;
};

constexpr NamedValue kStateNames[] = {
    {kMsgStateCome, "COME"},
    {kMsgStateGo, "GO"},
    {kMsgStateQuit, "QUIT"},
    {kMsgStateLock, "LOCK"},
    {kMsgStateUnlock, "UNLOCK"},
    {kMsgStateStart, "START"},
    {kMsgStateQuitSystem, "QUIT_SYSTEM"},
    {kMsgStateQuitEmergency, "QUIT_EMERGENCY"},
    {kMsgStateQuitHorn, "QUIT_HORN"},
    {kMsgStateComeGo, "COMEGO"},
};

// This table is also the filter: a notification code without an entry here is only traced, and its
// items are not read.
constexpr NamedValue kCodeNames[] = {
    {kOdkNotifyMsgAdd, "MSGADD"},
    {kOdkNotifyMsgDelete, "MSGDELETE"},
    {kOdkNotifyMsgModify, "MSGMODIFY"},
    {kOdkNotifyArchivAdd, "ARCHIVADD"},
};

// Returns nullptr for a value the table does not hold; the callers use that to reject a code or to
// print an empty state name.
template <size_t N>
const char* NameOf(const NamedValue (&table)[N], DWORD value) {
    for (const NamedValue& entry : table) {
        if (entry.value == value) return entry.name;
    }
    return nullptr;
}

}  // namespace

void CWinCCNotifications::MsgNotification(DWORD dwNotifyCode, const void* lpItems, DWORD dwItems) {
    if (dwNotifyCode == kOdkNotifyShutdown) {
        m_diagnostics.WriteDiagnostics("Morlec: CWinCCInterface::MsgNotification: Shutdown\n");
        // The link is disconnected before the handler is told, as the handler's interface
        // promises.
        m_connection.Disconnect();
        m_handler.OnShutdown();
        return;
    }

    const char* codeName = NameOf(kCodeNames, dwNotifyCode);
    if (!codeName) {
        DevTrace("CWinCCInterface::MsgNotification: Notification %08X mit %d Elementen empfangen\n",
                 dwNotifyCode, static_cast<int>(dwItems));
        return;
    }
    if (!lpItems) {
        DevTrace("CWinCCInterface::MsgNotification: Notification %08X ohne Daten empfangen\n",
                 dwNotifyCode);
        return;
    }

    // The upper 16 bits of the code go to ApplyState as the group, the same for all items of one
    // notification: a code of 0x00050001 would give group 5.
    const WORD group = static_cast<WORD>(dwNotifyCode >> 16);
    const auto* items = static_cast<const unsigned char*>(lpItems);
    for (DWORD i = 0; i < dwItems; ++i)
        HandleNotifyItem(codeName, group, items + size_t{i} * kOdkNotifyItemSize);
}

void CWinCCNotifications::HandleNotifyItem(const char* codeName, WORD group,
                                           const unsigned char* item) {
    const DWORD state = ReadLe<uint32_t>(item, kOdkItemOffState);
    const auto number = static_cast<int32_t>(ReadLe<uint32_t>(item, kOdkItemOffNumber));

    if (m_diagnostics.IsDiagnosticsOn()) {
        // Only the lower 16 bits select the name; the line still prints the whole state.
        const char* stateName = NameOf(kStateNames, state & 0xFFFF);
        m_diagnostics.WriteDiagnostics(
            UtilsFormatText("Morlec: CWinCCInterface::MsgNotification: %s %d: Status %d:%s\n",
                            codeName, number, static_cast<int>(state), stateName ? stateName : ""));
    }

    // The record is found, checked and updated under the catalogue's lock; the handler gets
    // a copy after the lock is released, so it may take as long as it likes or call back
    // into the link (an acknowledgement) without blocking the window thread.
    CWinCCAlarm copy;
    // Only kChanged goes on to the switch below. An unknown message is reported with its raw
    // number and state, as there is no record to copy.
    switch (m_catalogue.ApplyState(number, state, group, copy)) {
        case CWinCCCatalogue::Update::kUnknown:
            m_diagnostics.WriteDiagnostics(
                "Morlec: Meldung nicht konfiguriert - Neuer Import notwendig!\n");
            m_handler.OnAlarmNotConfigured(number, state);
            return;
        case CWinCCCatalogue::Update::kOtherGroup:
            return;
        case CWinCCCatalogue::Update::kNoChange:
            m_diagnostics.WriteDiagnostics(
                "CWinCCInterface::MsgNotification: Keine Status\xe4nderung - Ereignis wird "
                "ignoriert\n");
            return;
        case CWinCCCatalogue::Update::kChanged:
            break;
    }

    // The catalogue has taken over the state by now. A state without a case here, such as
    // kMsgStateLock, gets a diagnostics line but no handler call.
    switch (state) {
        case kMsgStateCome:
            m_handler.OnAlarmNew(std::move(copy));
            break;
        case kMsgStateGo:
            m_handler.OnAlarmGone(std::move(copy));
            break;
        case kMsgStateQuit:
        case kMsgStateQuitSystem:
        case kMsgStateQuitEmergency:
        case kMsgStateQuitHorn:
            m_handler.OnAlarmSigned(std::move(copy));
            break;
        default:
            m_diagnostics.WriteDiagnostics(UtilsFormatText(
                "CWinCCInterface::MsgNotification: Ung\xfcltiger Status %d f\xfcr Meldung #%d\n",
                static_cast<int>(state), number));
            break;
    }
}
