#include "tests/gui/guitestbase.h"

#include <QDialog>
#include <QDir>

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
    return widget->grab().save(path) ? path : QString();
}

int RunGuiTest(int argc, char** argv, const std::function<int(int, char**)>& run) {
    // Without a display the tests still run, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return run(argc, argv);
}
