/*
 * Restore applies what the station holds under a window's name and notes the resulting rectangle;
 * Keep compares the window with that note to decide what goes back to the station.
 */
#include "app/windowplaces.h"

#include <optional>

#include <QRect>
#include <QWidget>

#include "dialogs/controls.h"
#include "station/morlecstation.h"

namespace {

bool Resizable(const QWidget& window) {
    return window.minimumSize() != window.maximumSize();
}

}  // namespace

void CWindowPlaces::Restore(QWidget& window, const char* name) {
    if (Resizable(window)) {
        QSize size = window.size();
        if (const std::optional<WindowSize> kept = m_station.GetWindowSize(name))
            size = QSize(kept->width, kept->height).expandedTo(window.minimumSize());
        window.resize(FitToScreen(&window, size));
    }
    // The size is settled before this, because the place is worked out for the window's current
    // size.
    if (const std::optional<WindowPos> pos = m_station.GetWindowPos(name)) {
        const QRect place = KeptPlaceOnScreen(&window, QPoint(pos->x, pos->y), window.size());
        if (Resizable(window) && place.size() != window.size())
            window.resize(place.size().expandedTo(window.minimumSize()));
        window.move(place.topLeft());
    } else if (!window.parentWidget()) {
        window.move(PlaceOnScreen(&window));
    }
    // Noted after all fitting, so an adjustment made above doesn't later count as the operator's
    // change.
    m_opened[name] = QRect(window.pos(), window.size());
}

void CWindowPlaces::Keep(const QWidget& window, const char* name) {
    const auto opened = m_opened.find(name);
    const bool known = opened != m_opened.end();
    // Without an earlier Restore under this name there is nothing to compare with, so the size is
    // written.
    if (Resizable(window) &&
        (!known || window.size() != opened->second.size() || m_station.GetWindowSize(name))) {
        m_station.KeepWindowSize(name, WindowSize{window.width(), window.height()});
    }
    if (!known || window.pos() != opened->second.topLeft() || m_station.GetWindowPos(name))
        m_station.KeepWindowPos(name, WindowPos{window.x(), window.y()});
}
