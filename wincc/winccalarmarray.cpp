#include "wincc/winccalarmarray.h"

CWinCCAlarmArray::CWinCCAlarmArray(const CWinCCAlarmArray& other) : m_alarms(other.m_alarms) {}
CWinCCAlarmArray& CWinCCAlarmArray::operator=(const CWinCCAlarmArray& other) { if (this != &other) m_alarms = other.m_alarms; return *this; }
int CWinCCAlarmArray::GetSize() const { return static_cast<int>(m_alarms.size()); }
bool CWinCCAlarmArray::IsEmpty() const { return m_alarms.empty(); }
CWinCCAlarm& CWinCCAlarmArray::operator[](int i) { return m_alarms[static_cast<size_t>(i)]; }
const CWinCCAlarm& CWinCCAlarmArray::operator[](int i) const { return m_alarms[static_cast<size_t>(i)]; }
int CWinCCAlarmArray::Add(const CWinCCAlarm& alarm) { m_alarms.push_back(alarm); return GetSize() - 1; }
void CWinCCAlarmArray::RemoveAll() { m_alarms.clear(); }
CWinCCAlarm* CWinCCAlarmArray::Find(int32_t) { return nullptr; }
const CWinCCAlarm* CWinCCAlarmArray::Find(int32_t) const { return nullptr; }
int CWinCCAlarmArray::FindIndex(int32_t) const { return -1; }
void CWinCCAlarmArray::RebuildIndex() const {}
