// Every window on the screen it opens on: within the screen's available area at the run's
// font (MORLEC_TEST_FONT) and screen (MORLEC_TEST_SCREEN), every caption, heading and widest
// entry whole, nothing over another; each window opens where it was left, a place off every
// screen is pulled back onto one, and a dialog opens centred on the main window the first
// time.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTreeView>

#include "app/morlecdlg.h"
#include "config/profile.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "station/preselectfilters.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowenvironment.h"
#include "tests/gui/windowfit.h"
#include "tests/gui/windowscreenshots.h"
#include "tests/support/plantcatalogue.h"
#include "tests/support/systemfiles.h"

// Qt runs init and cleanup around each test slot, so each slot has a fresh environment with its
// own configuration file, while the classes, alarms and recipients are built once and shared.
// Places are checked from two sides: on the windows themselves, and through the keys found in the
// file's Windows section.
class WindowPlacesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyWindowFitsItsScreen();
    void listsShowHeadingsAndWidestEntriesWhole();
    void mainWindowOpensWhereItWasLeft();
    void dialogsOpenWhereTheyWereLeft();
    void diagnosticsWindowOpensWhereItWasLeft();
    void placesOffEveryScreenArePulledBack();
    void dialogsOpenCentredOnTheMainWindowTheFirstTime();

private:
    CMorlecDlg& OpenShown(const std::string& windows = "");
    // Reads through a new CProfile at each call. A missing key gives the empty string, which the
    // tests take as "nothing was kept".
    std::string Kept(const char* key) const {
        return CProfile(TestSystemFiles(), m_env->ConfigFile()).ReadString("Windows", key, "");
    }

    std::unique_ptr<CWindowEnvironment> m_env;
    CWinCCClassArray m_classes = MakePlantClasses();
    CWinCCAlarmArray m_alarms = MakePlantCatalogue(288);
    CStringArray m_targets = MakePlantRecipients();
};

namespace {

QRect Available(const QWidget* window) {
    return window->screen()->availableGeometry();
}

// The window's size within its screen's available area, its frame on a screen, and its
// captions whole; the first problem, or empty.
QString FitProblem(const QWidget* window, const QWidget* controls) {
    // The size is compared before the place, so a window that is too large is reported by its size
    // and not as lying off the screen. width() and height() leave out the frame, which
    // OffScreenProblem then takes in.
    const QRect screen = Available(window);
    if (window->width() > screen.width() || window->height() > screen.height()) {
        return QStringLiteral("%1 is %2x%3 on a screen of %4x%5")
            .arg(window->windowTitle())
            .arg(window->width())
            .arg(window->height())
            .arg(screen.width())
            .arg(screen.height());
    }
    const QString off = OffScreenProblem(window);
    if (!off.isEmpty()) return off;
    return LayoutProblem(controls);
}

}  // namespace

void WindowPlacesTest::initTestCase() {
    // Set once before the first window exists, so that each is laid out in the run's font.
    ApplyTestFont();
}

void WindowPlacesTest::init() {
    m_env = std::make_unique<CWindowEnvironment>();
    QVERIFY(m_env->Valid());
}

void WindowPlacesTest::cleanup() {
    // The environment must be gone before the next init. Otherwise the assignment there would
    // build the new one first, and the old one's destructor would then unregister the classes and
    // clear the program path that the new one had just set.
    m_env.reset();
}

CMorlecDlg& WindowPlacesTest::OpenShown(const std::string& windows) {
    // WriteSettings puts the Settings heading in front, so the places must follow the project line
    // under a heading of their own. The window is shown but not waited for; a test that needs its
    // real geometry waits for the exposure itself.
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n" +
                         (windows.empty() ? "" : "[Windows]\r\n" + windows));
    CMorlecDlg& window = m_env->Open();
    window.show();
    window.activateWindow();
    return window;
}

void WindowPlacesTest::everyWindowFitsItsScreen() {
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The main window's controls stand on its page, which scrolls where the window is
    // smaller than it.
    const auto* area = window.findChild<QScrollArea*>(QLatin1String("page"));
    QVERIFY(area && area->widget());
    // The frame is taken from the window but the captions from the page, because LayoutProblem
    // looks only at controls that stand directly on the widget it is given or in a group box.
    const QString main = FitProblem(&window, area->widget());
    QVERIFY2(main.isEmpty(), qPrintable(main));

    // The filters are stored in the test's own configuration file, the same one that holds the
    // window places.
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    QString problem;
    {
        // The answer has to exist before the dialog runs. Its callback measures the dialog while
        // it is open, and the finding is judged once the call has returned.
        CModalAnswer answer([&](QWidget* dialog) { problem = FitProblem(dialog, dialog); });
        window.RunPreselection(m_classes, m_alarms, filters);
        // The problem would also be empty if no dialog had come up, so exactly one must have been
        // seen.
        QCOMPARE(answer.Seen().size(), 1);
    }
    QVERIFY2(problem.isEmpty(), qPrintable("preselection: " + problem));
    {
        CModalAnswer answer([&](QWidget* dialog) { problem = FitProblem(dialog, dialog); });
        window.RunAssignment(m_classes, m_alarms, m_targets);
        QCOMPARE(answer.Seen().size(), 1);
    }
    QVERIFY2(problem.isEmpty(), qPrintable("assignment: " + problem));

    // Stands on the stack with the main window as its parent. It is destroyed when the slot
    // returns, which takes it off the parent's list of children before cleanup deletes the window.
    CAboutBox about(QStringLiteral("/opt/morlec/morlec.EXE"), QString(), &window);
    QVERIFY(ShowActive(&about));
    problem = FitProblem(&about, &about);
    QVERIFY2(problem.isEmpty(), qPrintable("About box: " + problem));
    about.close();

    CDiagnosticsWindow diagnostics;
    QVERIFY(ShowActive(&diagnostics));
    problem = FitProblem(&diagnostics, &diagnostics);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void WindowPlacesTest::listsShowHeadingsAndWidestEntriesWhole() {
    CMorlecDlg& window = OpenShown();
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    QStringList classes;
    // Every class name goes into the check, so the widest is among them whatever the font.
    for (int i = 0; i < m_classes.GetSize(); ++i)
        classes << QString::fromLatin1(m_classes[i].m_strName);
    // Remains in place if the callback never runs, so the test then fails instead of passing
    // without a look at the list.
    QString problem = QStringLiteral("not shown");
    {
        CModalAnswer answer([&](QWidget* dialog) {
            // Column 0 must hold its entry beside a check box, column 1 is checked by its heading
            // alone, and column 2 must hold every class name.
            problem = ColumnCutProblem(
                FindControl<QTreeView>(dialog, CPreselectDlg::kIdList),
                {{0, {QStringLiteral("1001")}, true}, {1, {}, false}, {2, classes, false}});
        });
        window.RunPreselection(m_classes, m_alarms, filters);
    }
    QVERIFY2(problem.isEmpty(), qPrintable("preselection: " + problem));
    problem = QStringLiteral("not shown");
    {
        CModalAnswer answer([&](QWidget* dialog) {
            // No check boxes in this list; columns 1 to 3 are checked by their headings alone.
            problem = ColumnCutProblem(FindControl<QTreeView>(dialog, CAssignTargetsDlg::kIdList),
                                       {{0, {QStringLiteral("1001")}, false},
                                        {1, {}, false},
                                        {2, {}, false},
                                        {3, {}, false}});
        });
        window.RunAssignment(m_classes, m_alarms, m_targets);
    }
    QVERIFY2(problem.isEmpty(), qPrintable("assignment: " + problem));
}

void WindowPlacesTest::mainWindowOpensWhereItWasLeft() {
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Hidden where the program put it, the window writes nothing.
    window.hide();
    QCOMPARE(Kept("MainPos"), std::string());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = Available(&window);
    // Further left, at the height it opened at: a window as high as the screen allows
    // cannot stand lower.
    const QPoint left(screen.left() + 37, window.y());
    // If the window already stood there, the move would change nothing and the comparisons below
    // would prove nothing.
    QVERIFY(left != window.pos());
    window.move(left);
    // A move may take effect only after events have been handled, so the position is polled before
    // the window is hidden and its place read from the file.
    QTRY_COMPARE(window.pos(), left);
    // Hidden, as the close button hides it, the window keeps its place.
    window.hide();
    QCOMPARE(Kept("MainPos"), QStringLiteral("%1,%2").arg(left.x()).arg(left.y()).toStdString());
    // A window of the next start opens there.
    CMorlecDlg& next = m_env->Open();
    // Open has replaced the first window, so the reference "window" must not be used from here on.
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(next.pos(), left);
    // The main window's size is its page's; no size is kept for it.
    QCOMPARE(Kept("MainSize"), std::string());
}

void WindowPlacesTest::dialogsOpenWhereTheyWereLeft() {
    CMorlecDlg& window = OpenShown();
    const QRect screen = Available(&window);
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    struct Run {
        // Also the start of the keys in the Windows section: "Preselect" leads to "PreselectPos".
        const char* name;
        std::function<void()> run;
    };
    const Run runs[] = {
        {"Preselect", [&] { window.RunPreselection(m_classes, m_alarms, filters); }},
        {"Assign", [&] { window.RunAssignment(m_classes, m_alarms, m_targets); }},
    };
    for (const Run& run : runs) {
        QPoint left;
        QSize size;
        {
            CModalAnswer answer([&](QWidget* dialog) {
                dialog->resize(dialog->minimumSize());
                left = screen.topLeft() + QPoint(12, 8);
                dialog->move(left);
                // On failure this macro by default returns from the lambda alone, which is why the
                // lambda has no result; the test is marked as failed while the slot goes on.
                QTRY_COMPARE(dialog->pos(), left);
                // Read back after the move, so the later comparison uses the size the dialog
                // really took, not the one asked for.
                size = dialog->size();
            });
            run.run();
        }
        const std::string name = run.name;
        // On a screen whose available area begins at 0,0 the kept text is "12,8".
        QCOMPARE(Kept((name + "Pos").c_str()),
                 QStringLiteral("%1,%2").arg(left.x()).arg(left.y()).toStdString());
        QPoint reopened;
        QSize resized;
        {
            CModalAnswer answer([&](QWidget* dialog) {
                // The second run changes nothing. Place and size are copied out while the dialog
                // is open and compared after the call.
                reopened = dialog->pos();
                resized = dialog->size();
            });
            run.run();
        }
        QCOMPARE(reopened, left);
        QCOMPARE(resized, size);
    }
}

void WindowPlacesTest::diagnosticsWindowOpensWhereItWasLeft() {
    OpenShown();
    // Fixed numbers, so that the kept text can be compared literally below.
    const QPoint left(61, 43);
    QSize size;
    {
        CDiagnosticsWindow diagnostics;
        QVERIFY(ShowActive(&diagnostics));
        // Each dimension is the larger of the two: a hint of 500 by 200 gives 500 by 260.
        diagnostics.resize(diagnostics.minimumSizeHint().expandedTo(QSize(420, 260)));
        diagnostics.move(left);
        QTRY_COMPARE(diagnostics.pos(), left);
        size = diagnostics.size();
        diagnostics.close();
    }
    // Read before the second window is built, so the keys stem from the first one.
    QCOMPARE(Kept("DiagnosticsPos"), std::string("61,43"));
    QCOMPARE(Kept("DiagnosticsSize"),
             QStringLiteral("%1,%2").arg(size.width()).arg(size.height()).toStdString());
    CDiagnosticsWindow again;
    QVERIFY(ShowActive(&again));
    QCOMPARE(again.pos(), left);
    QCOMPARE(again.size(), size);
}

// Between them the places leave an ordinary screen on every side: 5000,4000 to the right and
// below, -3000,50 to the left, and 2600,-700 above.
void WindowPlacesTest::placesOffEveryScreenArePulledBack() {
    // As a file written on a desktop with a second screen to the right has them, or with a
    // larger resolution.
    CMorlecDlg& window = OpenShown(
        "MainPos=5000,4000\r\n"
        "PreselectPos=-3000,50\r\n"
        "AssignPos=100,90000\r\n"
        "AssignSize=4000,3000\r\n"
        "DiagnosticsPos=2600,-700\r\n");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Pulled back means the whole frame within one screen's available area; a visible corner is
    // not enough.
    QString problem = OffScreenProblem(&window);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    problem = QStringLiteral("not shown");
    {
        CModalAnswer answer([&](QWidget* dialog) { problem = OffScreenProblem(dialog); });
        window.RunPreselection(m_classes, m_alarms, filters);
    }
    QVERIFY2(problem.isEmpty(), qPrintable("preselection: " + problem));
    problem = QStringLiteral("not shown");
    {
        // This dialog's kept size, 4000 by 3000, is excessive too, so FitProblem checks the size
        // and the captions besides the place.
        CModalAnswer answer([&](QWidget* dialog) { problem = FitProblem(dialog, dialog); });
        window.RunAssignment(m_classes, m_alarms, m_targets);
    }
    QVERIFY2(problem.isEmpty(), qPrintable("assignment: " + problem));
    CDiagnosticsWindow diagnostics;
    QVERIFY(ShowActive(&diagnostics));
    problem = OffScreenProblem(&diagnostics);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void WindowPlacesTest::dialogsOpenCentredOnTheMainWindowTheFirstTime() {
    // No Windows section is written here, so the preselection dialog finds no place of its own in
    // the file.
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = Available(&window);
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    QString problem = QStringLiteral("not shown");
    CModalAnswer answer([&](QWidget* dialog) {
        const QRect frame = dialog->frameGeometry();
        // QRect::center gives whole pixels, which is why an offset of one is accepted below: a
        // frame 400 wide at x 0 has its centre at 199, not 199.5.
        const QPoint offset = frame.center() - window.frameGeometry().center();
        // Centred, unless the screen's edge holds it back.
        const bool heldX = frame.left() == screen.left() || frame.right() == screen.right();
        const bool heldY = frame.top() == screen.top() || frame.bottom() == screen.bottom();
        // Each axis is judged by itself: a frame at the left edge may be 25 pixels off sideways,
        // but that does not excuse an offset up or down.
        if ((std::abs(offset.x()) > 1 && !heldX) || (std::abs(offset.y()) > 1 && !heldY)) {
            problem = QStringLiteral("%1 is %2,%3 off the main window's centre")
                          .arg(dialog->objectName())
                          .arg(offset.x())
                          .arg(offset.y());
        } else {
            // Centred or held back by an edge, the dialog must still lie whole on a screen.
            problem = OffScreenProblem(dialog);
        }
    });
    window.RunPreselection(m_classes, m_alarms, filters);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

MORLEC_GUI_TEST_MAIN(WindowPlacesTest)
#include "windowplaces_test.moc"
