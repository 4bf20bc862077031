#include "tests/gui/guitestbase.h"

#include <QDialog>
#include <QDir>

bool ShowActive(QWidget* window) {
    window->show();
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

CModalAnswer::CModalAnswer(Answer answer) : m_answer(std::move(answer)) {
    connect(&m_poll, &QTimer::timeout, this, &CModalAnswer::Poll);
    m_poll.start(10);
}

void CModalAnswer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) modal = QApplication::activePopupWidget();
    if (!modal) return;
    m_seen << modal->objectName();
    if (m_answer) m_answer(modal);
    // An answer may have ended the window already.
    if (!modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

QString SaveScreenshot(QWidget* widget, const QString& name) {
    QString folder = qEnvironmentVariable("MORLEC_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = QDir::currentPath() + QStringLiteral("/screenshots");
    if (!QDir().mkpath(folder)) return QString();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Views lay out their rows and scroll bars from the event loop.
    QApplication::processEvents();
    return widget->grab().save(path) ? path : QString();
}

void UseOffscreenPlatformByDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

int RunGuiTest(int argc, char** argv, const std::function<int(int, char**)>& run) {
    UseOffscreenPlatformByDefault();
    QApplication application(argc, argv);
    return run(argc, argv);
}
