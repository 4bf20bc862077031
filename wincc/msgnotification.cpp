// Decoding of the message service's notifications into calls of the alarm handlers.

#include <utility>

#include "lib/utils/utils.h"
#include "platform/text/fields.h"
#include "platform/trace/devtrace.h"
#include "wincc/winccif.h"
#include "wincc/winccstates.h"

namespace {

struct NamedValue {
    DWORD value;
    const char* name;
};

// Used for the diagnostic text only. LOCK, UNLOCK, START and COMEGO have names here but no case of
// their own in HandleNotifyItem, so adding an entry does not make a state handled.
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

// This table also acts as the filter: MsgNotification decodes items only for a code listed here.
// Shutdown is missing because it is dealt with before the lookup.
constexpr NamedValue kCodeNames[] = {
    {kOdkNotifyMsgAdd, "MSGADD"},
    {kOdkNotifyMsgDelete, "MSGDELETE"},
    {kOdkNotifyMsgModify, "MSGMODIFY"},
    {kOdkNotifyArchivAdd, "ARCHIVADD"},
};

// Gives nullptr when no entry matches exactly. For a notification code that means the whole
// notification is skipped; for a state it only leaves the name blank in the diagnostics.
template <size_t N>
const char* NameOf(const NamedValue (&table)[N], DWORD value) {
    for (const NamedValue& entry : table) {
        if (entry.value == value) return entry.name;
    }
    return nullptr;
}

}  // namespace

BOOL CWinCCInterface::MsgNotification(DWORD dwNotifyCode, const void* lpItems, DWORD dwItems,
                                      void* lpvUser) {
    auto* link = static_cast<CWinCCInterface*>(lpvUser);
    if (!link) return TRUE;

    if (dwNotifyCode == kOdkNotifyShutdown) {
        link->WriteDiagnostics("Morlec: CWinCCInterface::MsgNotification: Shutdown\n");
        // Disconnect comes first, so OnShutdown runs after the link has dropped its connection and
        // not before.
        link->Disconnect();
        link->OnShutdown();
        return TRUE;
    }

    const char* codeName = NameOf(kCodeNames, dwNotifyCode);
    if (!codeName) {
        DevTrace("CWinCCInterface::MsgNotification: Notification %08X mit %d Elementen empfangen\n",
                 dwNotifyCode, static_cast<int>(dwItems));
        return TRUE;
    }
    if (!lpItems) {
        DevTrace("CWinCCInterface::MsgNotification: Notification %08X ohne Daten empfangen\n",
                 dwNotifyCode);
        return TRUE;
    }

    // The high word of the code is the group that HandleNotifyItem compares with the record; a
    // code of 0x00030002 would give group 3.
    const WORD group = static_cast<WORD>(dwNotifyCode >> 16);
    const auto* items = static_cast<const unsigned char*>(lpItems);
    // Items are handled in the order they arrive and each takes the catalogue lock for itself, so
    // another thread may swap the catalogue between two items of one notification.
    for (DWORD i = 0; i < dwItems; ++i)
        link->HandleNotifyItem(codeName, group, items + size_t{i} * kOdkNotifyItemSize);
    return TRUE;
}

void CWinCCInterface::HandleNotifyItem(const char* codeName, WORD group,
                                       const unsigned char* item) {
    const DWORD state = ReadLe<uint32_t>(item, kOdkItemOffState);
    const auto number = static_cast<int32_t>(ReadLe<uint32_t>(item, kOdkItemOffNumber));

    if (IsDiagnosticsOn()) {
        // Only the low word picks the name; the full value is printed, stored and used for the
        // dispatch below.
        const char* stateName = NameOf(kStateNames, state & 0xFFFF);
        WriteDiagnostics(
            UtilsFormatText("Morlec: CWinCCInterface::MsgNotification: %s %d: Status %d:%s\n",
                            codeName, number, static_cast<int>(state), stateName ? stateName : ""));
    }

    // The record is found, checked and updated under the lock; the handler gets a copy
    // after the lock is released, so it may take as long as it likes or call back into
    // the link (an acknowledgement) without blocking the window thread.
    CWinCCAlarm copy;
    {
        std::unique_lock<std::mutex> lock(m_csCatalog);
        // The pointer leads into m_Alarms, which other threads replace under this lock, so it must
        // not be used once the lock is released.
        CWinCCAlarm* record = m_Alarms.Find(number);
        if (!record) {
            // WriteDiagnostics can be overridden, so the lock is released first; an override that
            // calls back into the catalogue accessors would otherwise deadlock.
            lock.unlock();
            WriteDiagnostics("Morlec: Meldung nicht konfiguriert - Neuer Import notwendig!\n");
            return;
        }
        // The first processed notification fixes whether the message follows live
        // message notifications or archive notifications.
        if (record->m_wNotifyGroup == 0) record->m_wNotifyGroup = group;
        // Once a record is fixed to group 1, an item for the same number from group 2 ends here
        // with its state unchanged and no handler called.
        if (record->m_wNotifyGroup != group) return;
        // Filters repeats against the last stored state: COME, COME calls the handler once, while
        // COME, GO, COME gives three calls.
        if (record->m_dwState == state) {
            lock.unlock();
            WriteDiagnostics(
                "CWinCCInterface::MsgNotification: Keine Status\xe4nderung - Ereignis wird "
                "ignoriert\n");
            return;
        }
        // Stored before the switch, so a state without a handler counts too: after COME, LOCK, a
        // further COME is a change and reaches OnAlarmNew again.
        record->m_dwState = state;
        copy = *record;
    }

    // The handlers run without the lock and own their copy, so what they change in it does not
    // reach the catalogue.
    switch (state) {
        case kMsgStateCome:
            OnAlarmNew(std::move(copy));
            break;
        case kMsgStateGo:
            OnAlarmGone(std::move(copy));
            break;
        case kMsgStateQuit:
        case kMsgStateQuitSystem:
        case kMsgStateQuitEmergency:
        case kMsgStateQuitHorn:
            OnAlarmSigned(std::move(copy));
            break;
        default:
            WriteDiagnostics(UtilsFormatText(
                "CWinCCInterface::MsgNotification: Ung\xfcltiger Status %d f\xfcr Meldung #%d\n",
                static_cast<int>(state), number));
            break;
    }
}
