// The main window as a real window: on an X display of its own (Xvfb, 1280 by 1000 pixels)
// with a window manager (openbox) that gives it a title bar, at a 13 pt font, and the
// diagnostics window framed on the screen and reopened where it was left. The keys come
// from outside, through the X server (xdotool), as a keyboard sends them. Without these
// programs every test is skipped and says which are missing.

#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "app/morlecdlg.h"
#include "platform/info/diagnosticswindow.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/realdisplay.h"
#include "tests/gui/windowenvironment.h"

namespace {

RealDisplay* g_display = nullptr;

// Sends keys through the X server to the window that has the keyboard focus.
bool Keys(const QString& keys) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}) ==
           0;
}

}  // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void titleBarAndWindowOnTheScreen();
    void keysFromTheKeyboard();
    void diagnosticsWindowFramedOnTheScreenAndWhereItWasLeft();

private:
    CMorlecDlg* OpenShown();
    std::unique_ptr<CWindowEnvironment> m_env;
};

void RealWindowTest::initTestCase() {
    if (!g_display->why.isEmpty()) return;
    // The window manager has taken over the display once it frames a window.
    QWidget probe;
    probe.resize(100, 50);
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    if (!QTest::qWaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 10000)) {
        g_display->why = QStringLiteral("openbox did not frame a window");
    }
}

void RealWindowTest::init() {
    if (!g_display->why.isEmpty()) QSKIP(qPrintable(g_display->why));
    m_env = std::make_unique<CWindowEnvironment>();
    QVERIFY(m_env->Valid());
}

void RealWindowTest::cleanup() {
    m_env.reset();
}

CMorlecDlg* RealWindowTest::OpenShown() {
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n");
    CMorlecDlg& window = m_env->Open();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return nullptr;
    return &window;
}

void RealWindowTest::titleBarAndWindowOnTheScreen() {
    CMorlecDlg* window = OpenShown();
    QVERIFY(window);
    // The window manager has framed it: a title bar above the client area.
    QTRY_VERIFY(window->frameGeometry().top() < window->geometry().top());
    const QRect screen = window->screen()->geometry();
    QCOMPARE(screen.height(), 1000);
    // Framed, the window is moved so that its title bar is on the screen.
    (void)QTest::qWaitFor([&] { return screen.contains(window->frameGeometry()); });
    const QRect frame = window->frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    QVERIFY(!SaveScreenshot(window, QStringLiteral("realwindow-13pt")).isEmpty());
}

void RealWindowTest::keysFromTheKeyboard() {
    CMorlecDlg* window = OpenShown();
    QVERIFY(window);
    QTRY_COMPARE(QApplication::focusWidget(), FindControl(window, kIdcChooseProject));
    // Tab goes on in the layout's order: the status line, then the import button's row.
    QVERIFY(Keys(QStringLiteral("Tab")));
    QTRY_COMPARE(QApplication::focusWidget(), FindControl(window, kIdcStatus));
    QVERIFY(Keys(QStringLiteral("Tab")));
    QTRY_COMPARE(QApplication::focusWidget(), FindControl(window, kIdcImport));
    // Alt+K leads to its field alone.
    QVERIFY(Keys(QStringLiteral("alt+k")));
    QTRY_COMPARE(QApplication::focusWidget(), FindControl(window, kIdcTxtComming));
    // Shift+F10 opens the window's menu; Escape closes it.
    QVERIFY(Keys(QStringLiteral("shift+F10")));
    QTRY_VERIFY(window->CommandMenu()->isVisible());
    QVERIFY(Keys(QStringLiteral("Escape")));
    QTRY_VERIFY(!window->CommandMenu()->isVisible());
    // Alt+E opens the assignment dialog.
    QStringList seen;
    {
        CModalAnswer answer;
        QVERIFY(Keys(QStringLiteral("alt+e")));
        QTRY_VERIFY(!answer.Seen().isEmpty());
        seen = answer.Seen();
    }
    QVERIFY2(seen.first().isEmpty() || seen.first() != QLatin1String(CMorlecDlg::kNameMessageBox),
             qPrintable(seen.join(u',')));
    QVERIFY(!window->IsEnded());
}

void RealWindowTest::diagnosticsWindowFramedOnTheScreenAndWhereItWasLeft() {
    CMorlecDlg* window = OpenShown();
    QVERIFY(window);
    const QRect screen = window->screen()->availableGeometry();
    auto frameText = [](const QRect& frame) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    };
    QPoint left;
    {
        // The first time, framed by the window manager, title bar and all on the screen.
        CDiagnosticsWindow diagnostics;
        diagnostics.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diagnostics));
        QTRY_VERIFY(diagnostics.frameGeometry().top() < diagnostics.geometry().top());
        QVERIFY2(screen.contains(diagnostics.frameGeometry()),
                 qPrintable(frameText(diagnostics.frameGeometry())));
        left = screen.topLeft() + QPoint(53, 41);
        diagnostics.move(left);
        QTRY_COMPARE(diagnostics.frameGeometry().topLeft(), left);
        diagnostics.close();
    }
    // Opened again, its frame stands where it was left.
    CDiagnosticsWindow again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTRY_VERIFY(again.frameGeometry().top() < again.geometry().top());
    QTRY_COMPARE(again.frameGeometry().topLeft(), left);
    QVERIFY2(screen.contains(again.frameGeometry()), qPrintable(frameText(again.frameGeometry())));
}

int main(int argc, char** argv) {
    RealDisplay display;
    g_display = &display;
    // Without the programs the tests run on the offscreen platform, only to be skipped.
    StartDisplay(display);
    if (!display.why.isEmpty()) UseOffscreenPlatformByDefault();
    QApplication application(argc, argv);
    QFont font = QApplication::font();
    font.setPointSize(13);
    QApplication::setFont(font);
    RealWindowTest test;
    const int result = QTest::qExec(&test, argc, argv);
    g_display = nullptr;
    return result;
}

#include "realwindow_test.moc"
