#pragma once

// One consistent copy of everything the alarm handlers and the event sink read: the
// settings of the record, the project, ServerName and the station's redundancy state. The window
// thread may change the settings at any time; the handlers take one snapshot per event so that a
// single event never sees half of a change.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "wincc/winccstates.h"

class CMorlecSettings;

struct PagerSnapshot {
    bool m_bSendAllMessages = false;
    std::string m_strDefaultTarget;
    std::string m_strTxtComming;
    std::string m_strTxtSigned;
    std::string m_strTxtGoing;
    bool m_bUseMessagePriority = false;
    int32_t m_nHandleSigning = 0;  // a HandleSigningMode, or what the file held
    int32_t m_nHandleGoing = 0;    // a HandleGoingMode, or what the file held
    bool m_bSignTavrixToCC = false;
    // The project file's path as the settings hold it, which the page log names.
    std::string m_strProject;
    std::string m_strServerName;
    int32_t m_nState = kRedundancyNotRead;  // a WinCCRedundancyState
    // False while another instance of the program runs the same project: this one then
    // forwards nothing and acknowledges nothing, whatever its redundancy state.
    bool m_bProjectOwned = true;
};

// The snapshot of the settings record (with its project) and this station's ServerName and
// redundancy state.
PagerSnapshot PagerMakeSnapshot(const CMorlecSettings& settings, const std::string& serverName,
                                int32_t state);

// The snapshot the station publishes: replaced whole after every change, so a reader takes
// one consistent copy without any lock of the station.
class CPagerSnapshotBoard {
public:
    CPagerSnapshotBoard();
    void Publish(PagerSnapshot snapshot);
    // The snapshot published last (the defaults before the first); any thread.
    std::shared_ptr<const PagerSnapshot> Get() const;

private:
    mutable std::mutex m_mutex;  // held only to copy or swap the pointer
    std::shared_ptr<const PagerSnapshot> m_current;
};
