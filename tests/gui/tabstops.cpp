/*
 * Walks Qt's circular focus chain once, starting from the window itself and giving up at 200
 * stops, so the stops come back in Tab order.
 */
#include "tests/gui/tabstops.h"

#include <QWidget>

QList<QWidget*> TabStops(QWidget* window) {
    QList<QWidget*> stops;
    QWidget* widget = window;
    do {
        if (widget != window && widget->window() == window && widget->isVisible() &&
            widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            stops << widget;
        widget = widget->nextInFocusChain();
    } while (widget && widget != window && stops.size() < 200);
    return stops;
}
