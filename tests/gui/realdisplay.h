#pragma once

// An X display of a test's own (Xvfb, 1280 by 1000 pixels) with a window manager (openbox)
// that frames the windows, for the tests that show real windows. It is started before the
// application object, and Qt is pointed at it. Without the programs nothing is started, and
// why says which are missing.

#include <QString>

#include "tests/support/childprocess.h"

struct RealDisplay {
    ChildProcess server;
    ChildProcess manager;
    // Empty once the display serves and the window manager has taken it over.
    QString why;
};

// Starts Xvfb and openbox and points Qt at them; display.why says what failed.
void StartDisplay(RealDisplay& display);
