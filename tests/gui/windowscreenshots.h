#pragma once

// Screenshots of every window of the program, as the operator meets them: the main window
// with a project running, its tray menu, both selection dialogs, the About box and the
// diagnostics window. The files are named "window-<name><suffix>.png".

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

// Saves them all; the dialogs may change alarms as they would. A failure is reported through QTest
// and ends the saving.
void SaveEveryWindow(CMorlecDlg& window, CWindowEnvironment& env, const CWinCCClassArray& classes,
                     CWinCCAlarmArray& alarms, const CStringArray& targets, const QString& suffix);
