#include "wincc/winccalarm.h"

void CWinCCAlarm::Load(const void*, uint16_t, int, bool) {}
