/*
 * Shows a window and waits until it is active, sends keys to whatever control then has the focus,
 * and saves pictures of the window as it stands.
 */
#include "tests/gui/dialogs/guitest.h"

#include <QDir>
#include <QPixmap>

bool ShowActive(QWidget* window) {
    window->show();
    // Both waits end with false after a timeout, so a window that never appears fails the test.
    if (!QTest::qWaitForWindowExposed(window)) return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    QTest::keyClick(focus, key, modifiers);
    return true;
}

QString SaveScreenshot(QWidget* window, const QString& name) {
    QString folder = qEnvironmentVariable("MORLEC_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = QDir::current().filePath(QStringLiteral("screenshots"));
    if (!QDir().mkpath(folder)) return QString();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    // The views lay out their rows and scroll bars from the event loop.
    QApplication::processEvents();
    return window->grab().save(path) ? path : QString();
}

void UseOffscreenPlatformByDefault() {
    // A platform already set in the environment is kept, so a run can use real windows.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}
