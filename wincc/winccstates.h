#pragma once

// The numbers WinCC gives a message's state and a station's redundancy state.

#include <cstdint>

// State of a message in a runtime notification; a catalogue record keeps the last one it
// took in m_dwState, 0 for none yet.
enum WinCCMsgState : uint32_t {
    kMsgStateNone = 0,
    kMsgStateCome = 1,
    kMsgStateGo = 2,
    kMsgStateQuit = 3,
    kMsgStateLock = 4,
    kMsgStateUnlock = 5,
    kMsgStateStart = 6,
    kMsgStateQuitSystem = 16,
    kMsgStateQuitEmergency = 17,
    kMsgStateQuitHorn = 18,
    kMsgStateComeGo = 19,
};

// Value of the tag "@RedundantServerState", and the index of its name in string 111
// "Undefiniert;Master;Standby;Fehler;Einzelplatz;Client". A station without redundancy
// reads 0 and shows itself as a single station or, with a project on another computer, as
// a client.
enum WinCCRedundancyState : int32_t {
    kRedundancyNotRead = -1,  // before the first reading after a connection attempt
    kRedundancyUndefined = 0,
    kRedundancyMaster = 1,
    kRedundancyStandby = 2,
    kRedundancyFault = 3,
    kRedundancySingleStation = 4,
    kRedundancyClient = 5,
};
