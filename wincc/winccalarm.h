#pragma once

// One configured WinCC message with the operator's forwarding choices; copied by value.

#include <cstdint>
#include <string>

#include "wincc/winccstates.h"

class CWinCCAlarmArray;

class CWinCCAlarm {
private:
    // The message number, the catalogue's key. Changed only through SetNumber and the
    // assignments, so an array holding the record learns of every change.
    int32_t m_nNumber = 0;

public:
    CWinCCAlarm() = default;
    // Copies every field; the copy belongs to no array, so changing it changes no catalogue.
    CWinCCAlarm(const CWinCCAlarm& other);
    CWinCCAlarm(CWinCCAlarm&& other) noexcept;
    // Copies every field; a record inside an array stays in it.
    CWinCCAlarm& operator=(const CWinCCAlarm& other);
    CWinCCAlarm& operator=(CWinCCAlarm&& other) noexcept;
    ~CWinCCAlarm() = default;

    // Fills the record from one 1032-byte message configuration record of the enumeration:
    // the text blocks selected by mask (0: all) joined, recipients from block targetBlock
    // (0: none). The flag is not used.
    void Load(const void* record, uint16_t mask, int targetBlock, bool flag);

    int32_t GetNumber() const { return m_nNumber; }
    // A record inside an array may be renumbered at any time; the array's look-ups follow.
    void SetNumber(int32_t number);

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

private:
    friend class CWinCCAlarmArray;
    // Set while an array holds the record. Declared here, it takes the padding behind
    // m_bActive, so the catalogue's records are no larger for it.
    bool m_bInArray = false;

public:
    std::string m_strSendText;
    std::string m_strTarget;
    uint16_t m_wNotifyGroup = 0;
    uint32_t m_dwState = kMsgStateNone;  // a WinCCMsgState

private:
    // Copies every field but the number and the array membership.
    void CopyFields(const CWinCCAlarm& other);
    void MoveFields(CWinCCAlarm&& other);
};
