#pragma once

// One configured WinCC message with the operator's forwarding choices; copied by value.

#include <cstdint>
#include <string>

class CWinCCAlarm {
public:
    // Fills the record from one 1032-byte message configuration record of the enumeration:
    // the text blocks selected by mask (0: all) joined, recipients from block targetBlock
    // (0: none). The flag is not used.
    void Load(const void* record, uint16_t mask, int targetBlock, bool flag);

    int32_t m_nNumber = 0;
    uint16_t m_wClass = 0;
    uint16_t m_wType = 0;
    uint32_t m_dwParam1 = 0;
    uint16_t m_wParam1 = 0;
    uint32_t m_dwParam2 = 0;
    uint16_t m_wParam2 = 0;
    std::string m_strText;
    std::string m_strInfo;
    int32_t m_nPrio = 0;
    uint8_t m_bActive = 0;
    std::string m_strSendText;
    std::string m_strTarget;
    uint16_t m_wNotifyGroup = 0;
    uint32_t m_dwState = 0;
};
