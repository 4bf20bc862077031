#include "wincc/winccclass.h"

CWinCCClass::CWinCCClass(const void*) {}

int CWinCCClassArray::GetSize() const { return static_cast<int>(m_classes.size()); }
CWinCCClass& CWinCCClassArray::operator[](int i) { return m_classes[static_cast<size_t>(i)]; }
const CWinCCClass& CWinCCClassArray::operator[](int i) const { return m_classes[static_cast<size_t>(i)]; }
int CWinCCClassArray::Add(const CWinCCClass& cls) { m_classes.push_back(cls); return GetSize() - 1; }
void CWinCCClassArray::RemoveAll() { m_classes.clear(); }
CWinCCClass* CWinCCClassArray::Find(uint32_t) { return nullptr; }
const CWinCCClass* CWinCCClassArray::Find(uint32_t) const { return nullptr; }
std::string CWinCCClassArray::GetName(uint32_t) const { return {}; }
