#include "wincc/winccalarmarray.h"

std::string CWinCCAlarmArray::GetFileName(const std::string&) { return {}; }
void CWinCCAlarmArray::LoadFile(const std::string&) {}
void CWinCCAlarmArray::MergeFile(const std::string&, bool) {}
void CWinCCAlarmArray::SaveFile(const std::string&) const {}
