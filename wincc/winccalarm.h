#pragma once

// One configured WinCC message with the operator's forwarding choices; copied by value.

#include <cstdint>
#include <string>

#include "wincc/winccstates.h"

class CWinCCAlarm {
private:
    // The message number, the catalogue's key. It is given when the record is made (Load,
    // SetNumber); an array that holds the record finds it by that number and gives no way to
    // change it (CWinCCAlarmArray::Held).
    int32_t m_nNumber = 0;

public:
    // Fills the record from one 1032-byte message configuration record of the enumeration:
    // the text blocks selected by mask (0: all) joined, recipients from block targetBlock
    // (0: none). The flag is not used.
    void Load(const void* record, uint16_t mask, int targetBlock, bool flag);

    int32_t GetNumber() const { return m_nNumber; }
    // Gives a record being made its number, before it is added to an array.
    void SetNumber(int32_t number) { m_nNumber = number; }

    uint16_t m_wClass = 0;
    uint16_t m_wType = 0;
    uint32_t m_dwParam1 = 0;
    uint16_t m_wParam1 = 0;
    uint32_t m_dwParam2 = 0;
    uint16_t m_wParam2 = 0;
    std::string m_strText;
    std::string m_strInfo;
    int32_t m_nPrio = 0;
    bool m_bActive = false;
    std::string m_strSendText;
    std::string m_strTarget;
    uint16_t m_wNotifyGroup = 0;
    uint32_t m_dwState = kMsgStateNone;  // a WinCCMsgState
};
