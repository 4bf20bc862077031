#include "wincc/winccalarmarray.h"

#include <utility>

CWinCCAlarmArray::CWinCCAlarmArray(const CWinCCAlarmArray& other) : m_alarms(other.m_alarms) {
    RebuildIndex();
}

CWinCCAlarmArray& CWinCCAlarmArray::operator=(const CWinCCAlarmArray& other) {
    if (this == &other) return *this;
    m_alarms = other.m_alarms;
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
    m_keys = std::move(other.m_keys);
    m_touched = std::move(other.m_touched);
    m_bCheckAll = other.m_bCheckAll;
    other.RemoveAll();
    return *this;
}

int CWinCCAlarmArray::GetSize() const { return static_cast<int>(m_alarms.size()); }

bool CWinCCAlarmArray::IsEmpty() const { return m_alarms.empty(); }

CWinCCAlarm& CWinCCAlarmArray::operator[](int i) {
    Touch(static_cast<size_t>(i));
    return m_alarms[static_cast<size_t>(i)];
}

const CWinCCAlarm& CWinCCAlarmArray::operator[](int i) const {
    return m_alarms[static_cast<size_t>(i)];
}

int CWinCCAlarmArray::Add(const CWinCCAlarm& alarm) { return AddMoved(CWinCCAlarm(alarm)); }

int CWinCCAlarmArray::AddMoved(CWinCCAlarm&& alarm) {
    int i = static_cast<int>(m_alarms.size());
    int32_t number = alarm.m_nNumber;
    m_alarms.push_back(std::move(alarm));
    m_keys.push_back(number);
    // An earlier record with the same number keeps its place in the index.
    m_index.try_emplace(number, i);
    return i;
}

void CWinCCAlarmArray::RemoveAll() {
    m_alarms.clear();
    m_index.clear();
    m_keys.clear();
    m_touched.clear();
    m_bCheckAll = false;
}

CWinCCAlarm* CWinCCAlarmArray::Find(int32_t number) {
    int i = FindIndex(number);
    if (i < 0) return nullptr;
    Touch(static_cast<size_t>(i));
    return &m_alarms[static_cast<size_t>(i)];
}

const CWinCCAlarm* CWinCCAlarmArray::Find(int32_t number) const {
    int i = FindIndex(number);
    return i < 0 ? nullptr : &m_alarms[static_cast<size_t>(i)];
}

void CWinCCAlarmArray::Touch(size_t i) {
    if (m_bCheckAll) return;
    // A caller that walks the whole array would grow the list without end; past the
    // array's size one full check is cheaper than the list.
    if (m_touched.size() >= m_alarms.size()) {
        m_touched.clear();
        m_bCheckAll = true;
        return;
    }
    m_touched.push_back(i);
}

int CWinCCAlarmArray::FindIndex(int32_t number) const {
    CheckTouched();
    auto hit = m_index.find(number);
    if (hit == m_index.end()) return -1;
    size_t i = static_cast<size_t>(hit->second);
    if (i < m_alarms.size() && m_alarms[i].m_nNumber == number) return hit->second;
    // The record's number was changed through a reference kept from earlier: the index
    // is out of date, so build it again from the records themselves.
    RebuildIndex();
    hit = m_index.find(number);
    return hit == m_index.end() ? -1 : hit->second;
}

void CWinCCAlarmArray::CheckTouched() const {
    bool changed = false;
    if (m_bCheckAll) {
        for (size_t i = 0; i < m_alarms.size() && !changed; ++i)
            changed = m_alarms[i].m_nNumber != m_keys[i];
    } else {
        for (size_t i : m_touched) {
            if (i < m_alarms.size() && m_alarms[i].m_nNumber != m_keys[i]) {
                changed = true;
                break;
            }
        }
    }
    m_touched.clear();
    m_bCheckAll = false;
    if (changed) RebuildIndex();
}

void CWinCCAlarmArray::RebuildIndex() const {
    m_index.clear();
    m_index.reserve(m_alarms.size());
    m_keys.resize(m_alarms.size());
    for (size_t i = 0; i < m_alarms.size(); ++i) {
        m_keys[i] = m_alarms[i].m_nNumber;
        m_index.try_emplace(m_alarms[i].m_nNumber, static_cast<int>(i));
    }
    m_touched.clear();
    m_bCheckAll = false;
}
