/*
 * Maps the lamp's bitmap number to a fixed German sentence, which the tooltip builder puts on a
 * second line under the caption.
 */
#include "station/lampstate.h"

#include "station/stationview.h"

std::string LampStateText(int bitmap) {
    switch (bitmap) {
        case kBmpLampActive:
            return "Mit WinCC verbunden, Station aktiv: Meldungen werden weitergeleitet";
        case kBmpLampInactive:
            return "Mit WinCC verbunden, Station nicht aktiv: keine Weiterleitung";
        case kBmpLampDisconnected:
            return "Keine Verbindung zu WinCC";
        default:
            return std::string();
    }
}

std::string LampTip(const std::string& caption, int bitmap) {
    const std::string state = LampStateText(bitmap);
    // An unknown bitmap yields the caption alone, so no empty second line follows it.
    return state.empty() ? caption : caption + "\n" + state;
}
