#include "wincc/winccalarmarray.h"

#include <utility>

CWinCCAlarmArray::CWinCCAlarmArray(const CWinCCAlarmArray& other) : m_alarms(other.m_alarms) {
    ClaimRecords();
    RebuildIndex();
}

CWinCCAlarmArray& CWinCCAlarmArray::operator=(const CWinCCAlarmArray& other) {
    if (this == &other) return *this;
    // Emptied first, so the records are copied anew rather than assigned one by one, which
    // would report every changed number to the index on its own.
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
    m_alarms = std::move(other.m_alarms);
    m_index = std::move(other.m_index);
    ClaimRecords();
    other.RemoveAll();
    return *this;
}

int CWinCCAlarmArray::GetSize() const { return static_cast<int>(m_alarms.size()); }

bool CWinCCAlarmArray::IsEmpty() const { return m_alarms.empty(); }

CWinCCAlarm& CWinCCAlarmArray::operator[](int i) { return m_alarms[static_cast<size_t>(i)]; }

const CWinCCAlarm& CWinCCAlarmArray::operator[](int i) const {
    return m_alarms[static_cast<size_t>(i)];
}

int CWinCCAlarmArray::Add(const CWinCCAlarm& alarm) { return AddMoved(CWinCCAlarm(alarm)); }

int CWinCCAlarmArray::AddMoved(CWinCCAlarm&& alarm) {
    const int i = static_cast<int>(m_alarms.size());
    const int32_t number = alarm.m_nNumber;
    const CWinCCAlarm* before = m_alarms.data();
    m_alarms.push_back(std::move(alarm));
    // A grown vector moved every record into records of no array.
    if (m_alarms.data() != before) {
        ClaimRecords();
    } else {
        m_alarms.back().m_pArray = this;
    }
    // An earlier record with the same number keeps its place in the index.
    m_index.try_emplace(number, i);
    return i;
}

void CWinCCAlarmArray::RemoveAll() {
    m_alarms.clear();
    m_index.clear();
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
    const auto hit = m_index.find(number);
    return hit == m_index.end() ? -1 : hit->second;
}

void CWinCCAlarmArray::NumberChanged(const CWinCCAlarm& record, int32_t oldNumber) {
    const int i = static_cast<int>(&record - m_alarms.data());
    const int32_t newNumber = record.m_nNumber;
    // The old number now leads to the next record that still carries it, if any. Only a
    // renumbering pays for this search; the look-ups of the notifications never do.
    if (auto old = m_index.find(oldNumber); old != m_index.end() && old->second == i) {
        int next = -1;
        for (size_t j = static_cast<size_t>(i) + 1; j < m_alarms.size() && next < 0; ++j) {
            if (m_alarms[j].m_nNumber == oldNumber) next = static_cast<int>(j);
        }
        if (next < 0) {
            m_index.erase(old);
        } else {
            old->second = next;
        }
    }
    // The new number leads here unless an earlier record carries it too.
    auto [entry, added] = m_index.try_emplace(newNumber, i);
    if (!added && entry->second > i) entry->second = i;
}

void CWinCCAlarmArray::ClaimRecords() {
    for (CWinCCAlarm& alarm : m_alarms) alarm.m_pArray = this;
}

void CWinCCAlarmArray::RebuildIndex() {
    m_index.clear();
    m_index.reserve(m_alarms.size());
    for (size_t i = 0; i < m_alarms.size(); ++i)
        m_index.try_emplace(m_alarms[i].m_nNumber, static_cast<int>(i));
}
