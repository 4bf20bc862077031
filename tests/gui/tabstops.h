#pragma once

// The stops of the Tab key in a window, as Qt's focus chain gives them: the controls that
// are shown, enabled and take the focus by Tab, and that hand the focus to no other control.

#include <QList>

class QWidget;

QList<QWidget*> TabStops(QWidget* window);
