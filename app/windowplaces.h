#pragma once

// The sizes and places the program's windows were left at, kept in the configuration file
// through the station, and put back when a window opens again: on a screen there is now,
// never below a window's smallest size. It is also the info component's keeper, for the
// diagnostics window.

#include "platform/info/windowkeeper.h"

class CMorlecStation;
class QWidget;

class CWindowPlaces final : public IInfoWindowKeeper {
public:
    // station must outlive the object.
    explicit CWindowPlaces(CMorlecStation& station) : m_station(station) {}

    // A window that can be resized: its kept size, then its kept place. A window that
    // nothing was kept for keeps its size and, without a parent, is centred on its screen;
    // a dialog is left to open centred on its parent.
    void Restore(QWidget& window, const char* name) override;
    // Its size, where it can be resized, and its place.
    void Keep(const QWidget& window, const char* name) override;

private:
    CMorlecStation& m_station;
};
