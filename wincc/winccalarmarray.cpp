#include "wincc/winccalarmarray.h"

#include <algorithm>
#include <utility>

CWinCCAlarmArray::CWinCCAlarmArray(CWinCCAlarmArray&& other) noexcept {
    *this = std::move(other);
}

CWinCCAlarmArray& CWinCCAlarmArray::operator=(const CWinCCAlarmArray& other) {
    if (this == &other) return *this;
    // The records this array has take the other's fields in place, so their texts keep
    // their buffers; the index goes along whole, as the numbers go with the records.
    const size_t common = std::min(m_alarms.size(), other.m_alarms.size());
    for (size_t i = 0; i < common; ++i) m_alarms[i].AssignFrom(other.m_alarms[i]);
    while (m_alarms.size() > other.m_alarms.size()) m_alarms.pop_back();
    m_alarms.reserve(other.m_alarms.size());
    for (size_t i = common; i < other.m_alarms.size(); ++i) m_alarms.push_back(other.m_alarms[i]);
    m_index = other.m_index;
    return *this;
}

CWinCCAlarmArray& CWinCCAlarmArray::operator=(CWinCCAlarmArray&& other) noexcept {
    if (this == &other) return *this;
    // The records keep their place in memory, so the index moves along unchanged.
    m_alarms = std::move(other.m_alarms);
    m_index = std::move(other.m_index);
    other.RemoveAll();
    return *this;
}

int CWinCCAlarmArray::GetSize() const {
    return static_cast<int>(m_alarms.size());
}

bool CWinCCAlarmArray::IsEmpty() const {
    return m_alarms.empty();
}

CWinCCAlarmArray::Held& CWinCCAlarmArray::operator[](int i) {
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
    const int32_t number = alarm.GetNumber();
    m_alarms.emplace_back(std::move(alarm));
    // An earlier record with the same number keeps its place in the index.
    m_index.try_emplace(number, i);
    return i;
}

void CWinCCAlarmArray::RemoveAll() {
    m_alarms.clear();
    m_index.clear();
}

CWinCCAlarmArray::Held* CWinCCAlarmArray::Find(int32_t number) {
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
