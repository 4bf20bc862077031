/*
 * Puts the program's windows on the screen one after another, takes a WindowShot of each and
 * judges the shots afterwards. SaveEveryWindow first gets the main window into a running state,
 * then shows and shoots the others over it in a fixed order, stopping at the first that does not
 * appear. ShotProblem needs only the finished shot, so it can run after the windows are gone. The
 * two font functions read the same environment variable, so font and file names agree as long as
 * it does not change between the calls.
 */
#include "tests/gui/windowscreenshots.h"

#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QPoint>
#include <QScreen>
#include <QTest>

#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "station/preselectfilters.h"
#include "tests/gui/guitestbase.h"
#include "tests/support/systemfiles.h"

void ApplyTestFont() {
    // An unset variable and one that is not a number both read as 0, so they leave the font alone.
    const int points = qEnvironmentVariableIntValue("MORLEC_TEST_FONT");
    if (points <= 0) return;
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
}

QString TestFontSuffix() {
    const int points = qEnvironmentVariableIntValue("MORLEC_TEST_FONT");
    return points > 0 ? QStringLiteral("-%1pt").arg(points) : QString();
}

namespace {

// The window's shot, taken as it is shown now.
WindowShot Shoot(QWidget* window, const QString& name) {
    WindowShot shot;
    shot.name = name;
    shot.path = SaveScreenshot(window, name, &shot.image);
    // The size excludes the window manager's frame and is compared with the image; frameGeometry
    // includes it and is compared with the screen.
    shot.windowSize = window->size();
    shot.frame = window->frameGeometry();
    // Without a screen the rectangle stays empty, which ShotProblem reports as a window off the
    // screen.
    if (const QScreen* screen = window->screen()) shot.screen = screen->availableGeometry();
    return shot;
}

// True when some pixel of the image differs from its first one.
bool HasContent(const QImage& image) {
    if (image.isNull()) return false;
    // In this format a pixel is one 32-bit QRgb, so a scan line can be read as an array of them.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first) return true;
        }
    }
    return false;
}

}  // namespace

QList<WindowShot> SaveEveryWindow(CMorlecDlg& window, CWindowEnvironment& env,
                                  const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                                  const CStringArray& targets, const QString& suffix) {
    QList<WindowShot> shots;
    env.RunProject();
    env.Tick();
    env.Tick();
    shots << Shoot(&window, QStringLiteral("window-main") + suffix);
    window.TrayMenu()->popup(window.mapToGlobal(QPoint(40, 40)));
    // QVERIFY leaves its function with a plain return, which a function returning a list cannot
    // have. The lambda takes that return, and currentTestFailed then tells whether to go on; it is
    // also true for a failure earlier in the same test.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.TrayMenu())); }();
    if (QTest::currentTestFailed()) return shots;
    shots << Shoot(window.TrayMenu(), QStringLiteral("window-traymenu") + suffix);
    window.TrayMenu()->close();

    // The settings and the filter store are declared before the dialog that is handed them, so
    // they are destroyed after it.
    CMorlecSettings settings(TestSystemFiles(), env.ConfigFile());
    CSettingsFilterStore filters(settings);
    CPreselectDlg preselect(classes, alarms, filters, &window);
    [&] { QVERIFY(ShowActive(&preselect)); }();
    if (QTest::currentTestFailed()) return shots;
    shots << Shoot(&preselect, QStringLiteral("window-preselect") + suffix);
    preselect.close();
    CAssignTargetsDlg assign(classes, alarms, targets, &window);
    [&] { QVERIFY(ShowActive(&assign)); }();
    if (QTest::currentTestFailed()) return shots;
    shots << Shoot(&assign, QStringLiteral("window-assign") + suffix);
    assign.close();
    CAboutBox about(QStringLiteral("/opt/morlec/morlec.EXE"), QString());
    [&] { QVERIFY(ShowActive(&about)); }();
    if (QTest::currentTestFailed()) return shots;
    shots << Shoot(&about, QStringLiteral("window-about") + suffix);
    about.close();
    CDiagnosticsWindow diagnostics;
    [&] { QVERIFY(ShowActive(&diagnostics)); }();
    if (QTest::currentTestFailed()) return shots;
    shots << Shoot(&diagnostics, QStringLiteral("window-diagnostics") + suffix);
    return shots;
}

QString ShotProblem(const WindowShot& shot) {
    if (shot.path.isEmpty()) return shot.name + QStringLiteral(": not saved");
    // On a screen with a pixel ratio of 2, an image of 1600x1200 pixels counts as 800x600 here,
    // the unit of the window's size.
    const QSize imageSize = shot.image.deviceIndependentSize().toSize();
    if (imageSize != shot.windowSize) {
        return QStringLiteral("%1: the image is %2x%3, the window %4x%5")
            .arg(shot.name)
            .arg(imageSize.width())
            .arg(imageSize.height())
            .arg(shot.windowSize.width())
            .arg(shot.windowSize.height());
    }
    if (!HasContent(shot.image)) return shot.name + QStringLiteral(": nothing is drawn");
    // On a screen of 1280x800 at 0,0, a frame at 1000,100 of 400x300 would reach x 1400 and is
    // reported.
    if (shot.screen.isEmpty() || !shot.screen.contains(shot.frame)) {
        return QStringLiteral("%1: the window at %2,%3 %4x%5 leaves the screen %6x%7")
            .arg(shot.name)
            .arg(shot.frame.x())
            .arg(shot.frame.y())
            .arg(shot.frame.width())
            .arg(shot.frame.height())
            .arg(shot.screen.width())
            .arg(shot.screen.height());
    }
    return QString();
}
