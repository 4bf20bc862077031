#pragma once

// The sizes and places the program's windows were left at, kept in the configuration file
// through the station, and put back when a window opens again: on a screen there is now,
// never below a window's smallest size. It is also the info component's keeper, for the
// diagnostics window.

#include <map>
#include <string>

#include <QRect>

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
    // Its size, where it can be resized, and its place: each where the operator changed it
    // since the window opened, or where one was kept before. A window left where the
    // program put it writes nothing, so a run in which nobody moved a window leaves the
    // configuration file as it was.
    void Keep(const QWidget& window, const char* name) override;

private:
    CMorlecStation& m_station;
    // Where each window stood when it was last opened here: its frame's corner and its size.
    std::map<std::string, QRect> m_opened;
};
