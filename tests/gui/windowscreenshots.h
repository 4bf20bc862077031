#pragma once

// Screenshots of every window of the program, as the operator meets them: the main window
// with a project running, its tray menu, both selection dialogs, the About box and the
// diagnostics window. The files are named "window-<name><suffix>.png".

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include "app/morlecdlg.h"
#include "lib/utils/utils.h"
#include "tests/gui/windowenvironment.h"
#include "wincc/winccalarmarray.h"
#include "wincc/winccclass.h"

// The application font at MORLEC_TEST_FONT points, when the run names a size.
void ApplyTestFont();
// "-<points>pt" for a run with MORLEC_TEST_FONT, else empty: the screenshots' names tell the
// font apart.
QString TestFontSuffix();

// One window's screenshot, and where the window stood when it was taken.
struct WindowShot {
    QString name;
    QString path;  // empty when it could not be saved
    QImage image;
    QSize windowSize;  // in device-independent pixels
    QRect frame;       // the window's frame on the screen
    QRect screen;      // the available geometry of the window's screen
};

// The windows every run shows: main, traymenu, preselect, assign, about, diagnostics.
inline constexpr int kEveryWindowCount = 6;

// Saves them all and gives their shots in that order; the dialogs may change alarms as they
// would. A window that cannot be shown is reported through QTest and ends the saving.
QList<WindowShot> SaveEveryWindow(CMorlecDlg& window, CWindowEnvironment& env,
                                  const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                                  const CStringArray& targets, const QString& suffix);

// What is wrong with a shot, empty when nothing is: it was saved, it is as large as its window,
// something is drawn in it (not one colour all over), and the window lies within the screen.
QString ShotProblem(const WindowShot& shot);
