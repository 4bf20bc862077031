// The catalogue import from the open message configuration, and the catalogue operations
// that the window thread runs against the notification thread.

#include <algorithm>

#include "lib/utils/utils.h"
#include "platform/odk/odkrecords.h"
#include "platform/text/fields.h"
#include "platform/trace/devtrace.h"
#include "wincc/winccif.h"

namespace {

// Keeps the live notification fields of the records that are still the same message at
// the same position; merging and the dialogs' hand-back change neither order nor numbers.
void CarryLiveState(const CWinCCAlarmArray& live, CWinCCAlarmArray& target) {
    // Only the common length is compared, index by index. Live numbers 1, 2, 3 against target
    // numbers 1, 3 carry the fields of message 1 only: at index 1 the numbers are 2 and 3, so the
    // target keeps its own values there.
    const int count = std::min(live.GetSize(), target.GetSize());
    for (int i = 0; i < count; ++i) {
        if (live[i].GetNumber() == target[i].GetNumber()) {
            target[i].m_wNotifyGroup = live[i].m_wNotifyGroup;
            target[i].m_dwState = live[i].m_dwState;
        }
    }
}

}  // namespace

// The new arrays are built aside and swapped in under the lock, so a notification always
// sees either the old catalogue or the complete new one.
bool CWinCCInterface::GetClassList() {
    // m_ImportClasses is filled by csEnumClasses_CB during the MSCSEnumClass call and is not
    // covered by m_csCatalog, so two class imports must not run on one link at the same time.
    m_ImportClasses.RemoveAll();
    const DWORD project = GetProjectHandle();
    bool ok = false;
    if (project != 0) {
        CMN_ERROR error{};
        BOOL result = MSCSEnumClass(project, &CWinCCInterface::csEnumClasses_CB, this, &error);
        SetError(error);
        if (result == FALSE) {
            DevTrace("CWinCCInterface::GetAlarmList(): ODK-Fehler %08X von MSCSEnumClass(), %s\n",
                     error.dwError1, OdkErrorText(error).c_str());
            DevTrace("CWinCCInterface::GetAlarmList(): Fehler beim Auflisten der Klassen\n");
            m_ImportClasses.RemoveAll();
        } else {
            ok = true;
        }
    }
    {
        // Reached on failure too: with no project handle or after a failed enumeration the class
        // list becomes empty and the result is false.
        std::lock_guard<std::mutex> lock(m_csCatalog);
        m_Classes = m_ImportClasses;
    }
    m_ImportClasses.RemoveAll();
    return ok;
}

BOOL CWinCCInterface::csEnumClasses_CB(const void* lpRecords, DWORD dwCount, void* lpvUser) {
    auto* link = static_cast<CWinCCInterface*>(lpvUser);
    if (!link || !lpRecords) return TRUE;
    const auto* records = static_cast<const unsigned char*>(lpRecords);
    // Records are appended, so an enumeration may deliver them in several blocks. The index is
    // widened to size_t before the multiplication to keep the offset from wrapping at 32 bits on a
    // 64-bit build.
    for (DWORD i = 0; i < dwCount; ++i)
        link->m_ImportClasses.Add(CWinCCClass(records + size_t{i} * kOdkClassRecordSize));
    return TRUE;
}

bool CWinCCInterface::GetAlarmList(uint16_t mask, int targetBlock) {
    // The callback receives nothing but the link pointer, so the mask, the target block and the
    // value field are parked in members, and all of them must be set before MSCSEnumMessage runs.
    m_ImportAlarms.RemoveAll();
    m_wTextBlocks = mask;
    m_nTargetBlock = targetBlock;
    // One value field for the whole import, however the window changes it meanwhile.
    m_strImportValueField = GetValueField();
    const DWORD project = GetProjectHandle();
    bool ok = false;
    if (project != 0) {
        CMN_ERROR error{};
        BOOL result = MSCSEnumMessage(project, &CWinCCInterface::csEnumMessages_CB, this, &error);
        SetError(error);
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
    StoreAlarms(m_ImportAlarms);
    m_ImportAlarms.RemoveAll();
    return ok;
}

BOOL CWinCCInterface::csEnumMessages_CB(const void* lpRecords, DWORD dwCount, void* lpvUser) {
    auto* link = static_cast<CWinCCInterface*>(lpvUser);
    if (!link || !lpRecords) return TRUE;
    const auto* records = static_cast<const unsigned char*>(lpRecords);
    for (DWORD i = 0; i < dwCount; ++i) {
        const unsigned char* record = records + size_t{i} * kOdkMessageRecordSize;
        const auto number = static_cast<int32_t>(ReadLe<uint32_t>(record, kOdkMsgOffNumber));
        const std::string block = ReadFieldText(record, kOdkMsgOffTextBlocks, kOdkMsgTextBlockSize);
        DevTrace("CWinCCInterface::csEnumMessages_CB(): Meldung #%d - %s\n", number, block.c_str());

        CWinCCAlarm alarm;
        alarm.Load(record, link->m_wTextBlocks, link->m_nTargetBlock, true);
        // Done once at import, so the catalogue holds the finished text: with the value field
        // "{Wert}", "Druck @1%d@ bar" becomes "Druck {Wert} bar". An empty value field leaves the
        // spans as they are.
        ReplaceValueSpans(alarm.m_strText, link->m_strImportValueField);
        link->m_ImportAlarms.Add(alarm);
    }
    return TRUE;
}

// Replaces the whole array without CarryLiveState, so after an import or a load the notify group
// and state of the previous records are gone.
void CWinCCInterface::StoreAlarms(const CWinCCAlarmArray& alarms) {
    std::lock_guard<std::mutex> lock(m_csCatalog);
    m_Alarms = alarms;
}

void CWinCCInterface::LoadCatalogue(const std::string& project) {
    CWinCCAlarmArray loaded;
    // The file is read into a local array, so notifications are not held up by disk access. A file
    // that cannot be opened gives an empty array, which then replaces the catalogue.
    loaded.LoadFile(project);
    StoreAlarms(loaded);
}

void CWinCCInterface::MergeCatalogue(const std::string& project, bool keepTargets) {
    // The merge works on a copy with the lock released while the file is read. MergeFile changes
    // only records already in the copy and skips numbers it does not find, so order and length
    // stay the same.
    CWinCCAlarmArray merged = GetAlarmsCopy();
    merged.MergeFile(project, keepTargets);
    std::lock_guard<std::mutex> lock(m_csCatalog);
    // A notification may have changed m_Alarms since the copy was taken. If message 5 changed to
    // COME meanwhile, the copy still has its older state, and storing it unmerged would make a
    // repeated COME look new.
    CarryLiveState(m_Alarms, merged);
    m_Alarms = merged;
}

bool CWinCCInterface::SaveCatalogue(const std::string& project) {
    std::string reason;
    // Saves a snapshot, so neither the file write nor WriteDiagnostics runs under the catalogue
    // lock.
    if (GetAlarmsCopy().SaveFile(project, &reason)) return true;
    WriteDiagnostics(UtilsFormatText(
        "Saving %s failed: %s\n", CWinCCAlarmArray::GetFileName(project).c_str(), reason.c_str()));
    return false;
}

// Locks m_csCatalog itself, and std::mutex is not recursive, so this and the other accessors here
// must not be called while the lock is held.
CWinCCAlarmArray CWinCCInterface::GetAlarmsCopy() const {
    std::lock_guard<std::mutex> lock(m_csCatalog);
    return m_Alarms;
}

void CWinCCInterface::SetAlarms(const CWinCCAlarmArray& alarms) {
    // CarryLiveState writes into its target, hence the private copy of the caller's array. Where
    // position and number match, the live notify group and state win over whatever was handed in.
    CWinCCAlarmArray handed = alarms;
    std::lock_guard<std::mutex> lock(m_csCatalog);
    CarryLiveState(m_Alarms, handed);
    m_Alarms = handed;
}

CWinCCClassArray CWinCCInterface::GetClassesCopy() const {
    std::lock_guard<std::mutex> lock(m_csCatalog);
    return m_Classes;
}

void CWinCCInterface::SetValueField(const std::string& valueField) {
    std::lock_guard<std::mutex> lock(m_csCatalog);
    m_strValueField = valueField;
}

std::string CWinCCInterface::GetValueField() const {
    std::lock_guard<std::mutex> lock(m_csCatalog);
    return m_strValueField;
}

bool CWinCCInterface::IsCatalogueEmpty() const {
    std::lock_guard<std::mutex> lock(m_csCatalog);
    return m_Alarms.IsEmpty();
}
