#pragma once

// A desktop session's buses for screen readers, of a test's own: a D-Bus session bus, the
// accessibility bus that the AT-SPI launcher starts on it, and Qt told to serve its
// accessible objects there whether or not a screen reader has asked for them. Started before
// the application object; the launcher and the registry end with the session bus.

#include <QString>

#include "tests/support/childprocess.h"

struct AccessibilityBus {
    ChildProcess session;
    // Empty once the accessibility bus serves.
    QString why;
};

// The program that walks an application's accessible tree over the bus (atspi_walk).
QString AccessibilityWalker();

// Starts the session bus and the accessibility bus, and points this process at them;
// bus.why says what failed or is missing.
void StartAccessibilityBus(AccessibilityBus& bus);
