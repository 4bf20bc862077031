/*
 * Guards the message records, the class list and the value field with one mutex. Slow work such as
 * reading, merging or writing the catalogue file runs on private copies with the mutex free, and
 * only the final exchange or assignment takes it. Notified states go straight into single records,
 * so whatever replaces the records after working on a copy must first carry over the states that
 * arrived meanwhile.
 */
#include "wincc/wincccatalogue.h"

#include <algorithm>
#include <utility>

#include "wincc/winccstates.h"

namespace {

// Keeps the live notification fields of the records that are still the same message at
// the same position; merging and the dialogs' hand-back change neither order nor numbers.
void CarryLiveState(const CWinCCAlarmArray& live, CWinCCAlarmArray& target) {
    // The shorter array sets the bound, as a hand-back may differ in length. With live numbers 5,
    // 7, 9 and target numbers 5, 9, only position 0 is carried; at position 1, 7 meets 9 and the
    // target keeps its own fields.
    const int count = std::min(live.GetSize(), target.GetSize());
    for (int i = 0; i < count; ++i) {
        if (live[i].GetNumber() == target[i].GetNumber()) {
            target[i].m_wNotifyGroup = live[i].m_wNotifyGroup;
            target[i].m_dwState = live[i].m_dwState;
        }
    }
}

}  // namespace

CWinCCCatalogue::Update CWinCCCatalogue::ApplyState(int32_t number, uint32_t state, uint16_t group,
                                                    CWinCCAlarm& copy) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CWinCCAlarmArray::Held* record = m_Alarms.Find(number);
    if (!record) return Update::kUnknown;
    // The first processed notification fixes whether the message follows live message
    // notifications or archive notifications.
    if (record->m_wNotifyGroup == 0) record->m_wNotifyGroup = group;
    // A record whose group is 0 takes group 1 from its first notification, and from then on group
    // 2 is refused here. The group stays set even when the state below turns out unchanged.
    if (record->m_wNotifyGroup != group) return Update::kOtherGroup;
    if (record->m_dwState == state) return Update::kNoChange;
    record->m_dwState = state;
    // Copied under the lock, because the record pointer may dangle once another thread replaces
    // the array. The other results leave the caller's copy untouched.
    copy = *record;
    return Update::kChanged;
}

bool CWinCCCatalogue::MarkAcknowledged(int32_t number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CWinCCAlarmArray::Held* record = m_Alarms.Find(number);
    if (!record) return false;
    // The group is left alone, so a record still at group 0 takes it from the next notification.
    record->m_dwState = kMsgStateQuit;
    return true;
}

bool CWinCCCatalogue::Contains(int32_t number) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Alarms.Find(number) != nullptr;
}

void CWinCCCatalogue::StoreAlarms(const CWinCCAlarmArray& alarms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Alarms = alarms;
    ++m_nGeneration;
}

CWinCCAlarmArray CWinCCCatalogue::ExchangeAlarms(CWinCCAlarmArray&& alarms) {
    // Declared before the lock, so the mutex covers only the swap and the count. The caller's
    // array is left empty.
    CWinCCAlarmArray replaced = std::move(alarms);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::swap(m_Alarms, replaced);
    ++m_nGeneration;
    return replaced;
}

// The file is read outside the lock, so a notification never waits for the disk.
void CWinCCCatalogue::LoadCatalogue(IFsBackend& files, const std::string& project) {
    CWinCCAlarmArray loaded;
    // Without a usable file the array comes back empty, and storing it empties the catalogue.
    loaded.LoadFile(files, project, m_fileMaxSize);
    StoreAlarms(loaded);
}

void CWinCCCatalogue::MergeCatalogue(IFsBackend& files, const std::string& project,
                                     bool keepTargets) {
    CWinCCAlarmArray merged = GetAlarmsCopy();
    merged.MergeFile(files, project, keepTargets, m_fileMaxSize);
    std::lock_guard<std::mutex> lock(m_mutex);
    // States are taken from the current records, not from the copy made before the file was read.
    // A record copied at state 1 that went to 2 during the read would otherwise fall back to 1.
    CarryLiveState(m_Alarms, merged);
    m_Alarms = merged;
    ++m_nGeneration;
}

CatalogueSave CWinCCCatalogue::WriteCatalogue(IFsBackend& files, const std::string& project,
                                              std::string* reason,
                                              std::vector<std::string>* notes) const {
    // The copy is complete and the mutex free before writing starts, so the file shows the records
    // of one moment.
    return GetAlarmsCopy().Save(files, project, m_fileMaxSize, reason, notes);
}

CWinCCAlarmArray CWinCCCatalogue::GetAlarmsCopy() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Alarms;
}

void CWinCCCatalogue::SetAlarms(const CWinCCAlarmArray& alarms) {
    CWinCCAlarmArray handed = alarms;
    std::lock_guard<std::mutex> lock(m_mutex);
    CarryLiveState(m_Alarms, handed);
    m_Alarms = handed;
    ++m_nGeneration;
}

CWinCCClassArray CWinCCCatalogue::GetClassesCopy() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Classes;
}

void CWinCCCatalogue::StoreClasses(const CWinCCClassArray& classes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Classes = classes;
}

// Count and records change under the same lock, so whoever sees a new count finds the new records
// already in place.
uint64_t CWinCCCatalogue::GetGeneration() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nGeneration;
}

bool CWinCCCatalogue::IsCatalogueEmpty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Alarms.IsEmpty();
}

int CWinCCCatalogue::GetAlarmCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Alarms.GetSize();
}

void CWinCCCatalogue::SetValueField(const std::string& valueField) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strValueField = valueField;
}

std::string CWinCCCatalogue::GetValueField() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strValueField;
}
