#pragma once

// The values of the settings that choose a mode by number. The file and the settings record
// keep the number as it was read, so a hand-edited value outside these is kept and reported
// where it is used.

#include <cstdint>

// "HandleSigning": what an acknowledgement in WinCC hands over to Tavrix (combo 1018).
enum HandleSigningMode : int32_t {
    kSigningNone = 0,               // "nein"
    kSigningAsMessage = 1,          // "als Meldung": a new call with the acknowledged prefix
    kSigningAsAcknowledgement = 2,  // "als Quittung": "[SignCid(...)]"
    kSigningAsAbort = 3,            // "als Abbruch": "[abortcid(...)]"
};

// "HandleGoing": what a gone message hands over to Tavrix (combo 1017).
enum HandleGoingMode : int32_t {
    kGoingNone = 0,         // "nein"
    kGoingAsMessage = 1,    // "als Meldung": a new call with the gone prefix
    kGoingAsGoneEvent = 2,  // "als Gehend Ereignis": "[GoneCid(...)]"
};

// "OnCloseAction": what the window's close command does (combo 1023).
enum CloseAction : int32_t {
    kCloseHide = 0,
    kCloseMinimise = 1,
    kCloseEndProgram = 2,
};
