#include "wincc/winccalarmarray.h"

#include <atomic>
#include <utility>

namespace {

// Renumberings of records held by arrays, in every array of the process.
std::atomic<uint64_t> g_renumberings{0};

}  // namespace

void CWinCCAlarmArray::NoteRenumbering() {
    g_renumberings.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CWinCCAlarmArray::Renumberings() {
    return g_renumberings.load(std::memory_order_relaxed);
}

CWinCCAlarmArray::CWinCCAlarmArray(const CWinCCAlarmArray& other) : m_alarms(other.m_alarms) {
    ClaimRecords();
    RebuildIndex();
}

CWinCCAlarmArray& CWinCCAlarmArray::operator=(const CWinCCAlarmArray& other) {
    if (this == &other) return *this;
    // Emptied first, so the records are copied anew rather than assigned one by one, which
    // would count every changed number as a renumbering.
    RemoveAll();
    m_alarms = other.m_alarms;
    ClaimRecords();
    RebuildIndex();
    return *this;
}

CWinCCAlarmArray::CWinCCAlarmArray(CWinCCAlarmArray&& other) noexcept {
    *this = std::move(other);
}

CWinCCAlarmArray& CWinCCAlarmArray::operator=(CWinCCAlarmArray&& other) noexcept {
    if (this == &other) return *this;
    // The records keep their place in memory and their mark, so the index stays right.
    m_alarms = std::move(other.m_alarms);
    m_index = std::move(other.m_index);
    m_nRenumberingsSeen = other.m_nRenumberingsSeen;
    other.RemoveAll();
    return *this;
}

int CWinCCAlarmArray::GetSize() const {
    return static_cast<int>(m_alarms.size());
}

bool CWinCCAlarmArray::IsEmpty() const {
    return m_alarms.empty();
}

CWinCCAlarm& CWinCCAlarmArray::operator[](int i) {
    return m_alarms[static_cast<size_t>(i)];
}

const CWinCCAlarm& CWinCCAlarmArray::operator[](int i) const {
    return m_alarms[static_cast<size_t>(i)];
}

int CWinCCAlarmArray::Add(const CWinCCAlarm& alarm) {
    return AddMoved(CWinCCAlarm(alarm));
}

int CWinCCAlarmArray::AddMoved(CWinCCAlarm&& alarm) {
    const int i = static_cast<int>(m_alarms.size());
    const int32_t number = alarm.m_nNumber;
    const CWinCCAlarm* before = m_alarms.data();
    m_alarms.push_back(std::move(alarm));
    // A grown vector moved every record into unmarked ones.
    if (m_alarms.data() != before) {
        ClaimRecords();
    } else {
        m_alarms.back().m_bInArray = true;
    }
    // An earlier record with the same number keeps its place in the index.
    m_index.try_emplace(number, i);
    return i;
}

void CWinCCAlarmArray::RemoveAll() {
    m_alarms.clear();
    m_index.clear();
    m_nRenumberingsSeen = Renumberings();
}

CWinCCAlarm* CWinCCAlarmArray::Find(int32_t number) {
    const int i = FindIndex(number);
    return i < 0 ? nullptr : &m_alarms[static_cast<size_t>(i)];
}

const CWinCCAlarm* CWinCCAlarmArray::Find(int32_t number) const {
    const int i = FindIndex(number);
    return i < 0 ? nullptr : &m_alarms[static_cast<size_t>(i)];
}

int CWinCCAlarmArray::FindIndex(int32_t number) const {
    // A record of some array was renumbered since the index was built; it may be one of
    // this array's, kept by a caller from an earlier look-up.
    if (Renumberings() != m_nRenumberingsSeen) RebuildIndex();
    const auto hit = m_index.find(number);
    return hit == m_index.end() ? -1 : hit->second;
}

void CWinCCAlarmArray::ClaimRecords() {
    for (CWinCCAlarm& alarm : m_alarms) alarm.m_bInArray = true;
}

void CWinCCAlarmArray::RebuildIndex() const {
    // The count is read first: a renumbering while the index is built is seen by the next
    // look-up at the latest.
    m_nRenumberingsSeen = Renumberings();
    m_index.clear();
    m_index.reserve(m_alarms.size());
    for (size_t i = 0; i < m_alarms.size(); ++i)
        m_index.try_emplace(m_alarms[i].m_nNumber, static_cast<int>(i));
}
