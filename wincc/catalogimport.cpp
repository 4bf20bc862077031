// The catalogue import from the open message configuration.

#include "lib/utils/utils.h"
#include "platform/odk/odkrecords.h"
#include "platform/text/fields.h"
#include "platform/trace/devtrace.h"
#include "wincc/winccif.h"

// The new arrays are built aside and swapped in under the lock, so a notification always
// sees either the old catalogue or the complete new one.
bool CWinCCInterface::GetClassList() {
    // The callback only appends, so whatever an earlier import left behind has to go before the
    // enumeration starts.
    m_ImportClasses.RemoveAll();
    const DWORD project = m_Connection.GetProjectHandle();
    bool ok = false;
    // Without an open project the handle is 0 and WinCC is not asked. The empty array is stored
    // all the same, so the catalogue then holds no classes and the caller gets false.
    if (project != 0) {
        CMN_ERROR error{};
        BOOL result = MSCSEnumClass(m_Connection.Scada(), project,
                                    &CWinCCInterface::csEnumClasses_CB, this, &error);
        if (result == FALSE) {
            DevTrace("CWinCCInterface::GetAlarmList(): ODK-Fehler %08X von MSCSEnumClass(), %s\n",
                     error.dwError1, OdkErrorText(error).c_str());
            DevTrace("CWinCCInterface::GetAlarmList(): Fehler beim Auflisten der Klassen\n");
            m_ImportClasses.RemoveAll();
        } else {
            ok = true;
        }
    }
    m_Catalogue.StoreClasses(m_ImportClasses);
    m_ImportClasses.RemoveAll();
    return ok;
}

// Called by MSCSEnumClass with a block of dwCount raw records lying one behind the other. lpvUser
// is the link that started the enumeration. Each path returns TRUE, so the callback itself never
// asks to end the enumeration early.
BOOL CWinCCInterface::csEnumClasses_CB(const void* lpRecords, DWORD dwCount, void* lpvUser) {
    auto* link = static_cast<CWinCCInterface*>(lpvUser);
    if (!link || !lpRecords) return TRUE;
    const auto* records = static_cast<const unsigned char*>(lpRecords);
    for (DWORD i = 0; i < dwCount; ++i)
        link->m_ImportClasses.Add(CWinCCClass(records + size_t{i} * kOdkClassRecordSize));
    return TRUE;
}

bool CWinCCInterface::GetAlarmList(uint16_t mask, int targetBlock) {
    // The static callback gets nothing but the link's pointer, so the mask, the target block and
    // the value field travel to it as members. They must be set before MSCSEnumMessage starts.
    m_ImportAlarms.RemoveAll();
    m_wTextBlocks = mask;
    m_nTargetBlock = targetBlock;
    // One value field for the whole import, however the window changes it meanwhile.
    m_strImportValueField = m_Catalogue.GetValueField();
    const DWORD project = m_Connection.GetProjectHandle();
    bool ok = false;
    if (project != 0) {
        CMN_ERROR error{};
        BOOL result = MSCSEnumMessage(m_Connection.Scada(), project,
                                      &CWinCCInterface::csEnumMessages_CB, this, &error);
        if (result == FALSE) {
            DevTrace("CWinCCInterface::GetAlarmList(): ODK-Fehler %08X von MSCSEnumMessage(), %s\n",
                     error.dwError1, OdkErrorText(error).c_str());
            DevTrace("CWinCCInterface::GetAlarmList(): Fehler beim Auflisten der Meldungen\n");
            // A failed import leaves an empty catalogue, not a partial one.
            m_ImportAlarms.RemoveAll();
        } else {
            ok = true;
        }
    }
    // Reached on success, on failure and without a project, so the former alarms are replaced in
    // all three cases.
    m_Catalogue.StoreAlarms(m_ImportAlarms);
    m_ImportAlarms.RemoveAll();
    return ok;
}

BOOL CWinCCInterface::csEnumMessages_CB(const void* lpRecords, DWORD dwCount, void* lpvUser) {
    auto* link = static_cast<CWinCCInterface*>(lpvUser);
    if (!link || !lpRecords) return TRUE;
    const auto* records = static_cast<const unsigned char*>(lpRecords);
    for (DWORD i = 0; i < dwCount; ++i) {
        const unsigned char* record = records + size_t{i} * kOdkMessageRecordSize;
        // The record holds the number as an unsigned little-endian value, while the catalogue uses
        // int32_t: 0xFFFFFFFF arrives here as -1.
        const auto number = static_cast<int32_t>(ReadLe<uint32_t>(record, kOdkMsgOffNumber));
        const std::string block = ReadFieldText(record, kOdkMsgOffTextBlocks, kOdkMsgTextBlockSize);
        DevTrace("CWinCCInterface::csEnumMessages_CB(): Meldung #%d - %s\n", number, block.c_str());

        CWinCCAlarm alarm;
        alarm.Load(record, link->m_wTextBlocks, link->m_nTargetBlock, true);
        // Uses the value field fixed at the start of the import. With "?" as that field, "Level
        // @1@ high" becomes "Level ? high"; an empty field leaves the text as it is.
        CWinCCCatalogue::ReplaceValueSpans(alarm.m_strText, link->m_strImportValueField);
        link->m_ImportAlarms.Add(alarm);
    }
    return TRUE;
}
