// The windows as an operator meets them: every window's mnemonics, the window's menu by
// Shift+F10, the tray's menu and state, names for screen readers, the first focus, labels on
// their fields' line, the dialogs' kept sizes, the About box's size, the diagnostics window's
// hint, Qt's own dialogs in German, and screenshots of every window. With MORLEC_TEST_FONT
// (points) the application font is that large, as a desktop with a large font sets it; run
// so on a 1000-pixel screen (MORLEC_TEST_SCREEN) the windows must fit it.

#include <memory>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeView>

#include "app/morlecdlg.h"
#include "tests/support/systemfiles.h"
#include "app/translations.h"
#include "config/profile.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowenvironment.h"
#include "tests/gui/windowscreenshots.h"
#include "tests/support/plantcatalogue.h"

// Drives the program's windows with keys, clicks and direct calls, then checks what they show,
// store or return. init() gives each test, and each data row, a fresh environment, and cleanup()
// drops it again. Tests that need the main window get it from OpenShown(), which writes the
// settings before it opens the window. The selection dialogs are either built on the stack with
// that window as parent, or run modally through the window; for a modal run a CModalAnswer must
// stand ready before the call. Plant classes, alarms and recipients are members and serve as input
// to all of them.
class OperatorWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mnemonicsAreUniqueInEveryWindow();
    void altKeysWithoutMnemonicTypeNothingInTheDialogs();
    void shiftF10OpensTheWindowsMenu_data();
    void shiftF10OpensTheWindowsMenu();
    void trayMenuBringsTheHiddenWindowBack();
    void trayAndLampNameTheState();
    void firstFocusAndNamesForScreenReaders();
    void labelsStandOnTheirFieldsLine();
    void selectionDialogsKeepTheirSize();
    void aboutBoxCannotBeShrunkOverItsText();
    void diagnosticsWindowSaysWhyItIsEmpty();
    void qtDialogsSpeakTheProgramsLanguage();
    void windowsFitTheScreen();
    void screenshots();

private:
    // extraSettings holds whole lines, each with its own "\r\n", since it goes straight behind the
    // project line. The caller gets a reference only and must not use it after cleanup().
    CMorlecDlg& OpenShown(const std::string& extraSettings = "");
    // The suffix of this run's screenshots: "-13pt" with a large font.
    QString Suffix() const;

    // Lives from init() to cleanup(), so settings written by one test are not met by the next
    // through this object.
    std::unique_ptr<CWindowEnvironment> m_env;
    // Qt Test runs all functions on one object, so these three arrays are built once and shared by
    // the tests.
    CWinCCClassArray m_classes = MakePlantClasses();
    CWinCCAlarmArray m_alarms = MakePlantCatalogue(288);
    CStringArray m_targets = MakePlantRecipients();
};

void OperatorWindowsTest::initTestCase() {
    // Qt Test calls this once, before the first init(), so font and translations are in place
    // before a window of these tests is built.
    ApplyTestFont();
    InstallTranslations(*QCoreApplication::instance());
}

void OperatorWindowsTest::init() {
    m_env = std::make_unique<CWindowEnvironment>();
    // When this fails, Qt Test leaves out the test function and goes on to the next one, so no
    // test runs on an invalid environment.
    QVERIFY(m_env->Valid());
}

void OperatorWindowsTest::cleanup() {
    // The reset has to happen here: init() builds the new environment before the assignment
    // releases the old one, so without it two would exist at once.
    m_env.reset();
}

CMorlecDlg& OperatorWindowsTest::OpenShown(const std::string& extraSettings) {
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n" + extraSettings);
    CMorlecDlg& window = m_env->Open();
    window.show();
    // This only asks for activation. Tests that depend on the focus or on keys wait for the active
    // window themselves.
    window.activateWindow();
    return window;
}

QString OperatorWindowsTest::Suffix() const {
    return TestFontSuffix();
}

void OperatorWindowsTest::mnemonicsAreUniqueInEveryWindow() {
    CMorlecDlg& window = OpenShown();
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    // Both dialogs have the window as parent but live on the stack. They go at the end of the
    // function, before cleanup(), and take themselves off the parent's child list, so they are not
    // deleted twice.
    CPreselectDlg preselect(m_classes, m_alarms, filters, &window);
    CAssignTargetsDlg assign(m_classes, m_alarms, m_targets, &window);
    CAboutBox about(QStringLiteral("/opt/morlec/morlec.EXE"), QString());
    CDiagnosticsWindow diagnostics;
    const QList<QWidget*> windows = {
        &window, window.CommandMenu(), window.TrayMenu(), &preselect, &assign,
        &about,  &diagnostics};
    // Each window is checked by itself, because a mnemonic only has to be unique within its own
    // window; the same letter may serve in two dialogs. The two menus count as windows of their
    // own.
    for (QWidget* each : windows) {
        const QStringList shared = SharedMnemonics(each);
        QVERIFY2(shared.isEmpty(),
                 qPrintable(each->metaObject()->className() + QStringLiteral(": ") +
                            shared.join(QStringLiteral("; "))));
    }
}

void OperatorWindowsTest::altKeysWithoutMnemonicTypeNothingInTheDialogs() {
    // The main window makes Alt type nothing in every window of the program.
    CMorlecDlg& window = OpenShown();
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    CPreselectDlg preselect(m_classes, m_alarms, filters, &window);
    CAssignTargetsDlg assign(m_classes, m_alarms, m_targets, &window);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QDialog* dialog : {static_cast<QDialog*>(&preselect), static_cast<QDialog*>(&assign)}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The comparison below is case-sensitive and tries 'A' to 'Z', so it counts on capital
        // letters here. With "AB" in use, 24 letters and the ten digits remain, 34 keys for each
        // field.
        const QString used = MnemonicLetters(dialog);
        QString freeKeys;
        for (char key = 'A'; key <= 'Z'; ++key) {
            if (!used.contains(QLatin1Char(key))) freeKeys += QLatin1Char(key);
        }
        for (char digit = '0'; digit <= '9'; ++digit) freeKeys += QLatin1Char(digit);
        QVERIFY(!freeKeys.isEmpty());
        // Takes a snapshot of all edits and combo boxes of the dialog. A combo box adds its index
        // and its text, so a change between two entries of equal text shows too; an empty one
        // without a selection gives "-1/".
        const auto fields = [&] {
            QStringList shown;
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) shown << edit->text();
            for (QComboBox* combo : dialog->findChildren<QComboBox*>())
                shown << QString::number(combo->currentIndex()) + u'/' + combo->currentText();
            return shown;
        };
        if (dialog == &assign) {
            // The alternative text's editor opens on a double click into a row.
            auto* list = FindControl<QTreeView>(dialog, CAssignTargetsDlg::kIdList);
            // First row, second column. visualRect() answers in viewport coordinates, which is why
            // the mouse events go to the viewport and not to the list.
            const QPoint cell = list->visualRect(list->model()->index(0, 1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            // The loop below passes over hidden fields, so the editor has to be open before it
            // starts.
            QVERIFY(FindControl(dialog, CAssignTargetsDlg::kIdTextEditor)->isVisible());
        }
        // Taken only now, so that whatever opening the editor changed belongs to the state before
        // the keys.
        const QStringList shownBefore = fields();
        const auto settingsBefore = m_env->SettingsKeys();
        int tried = 0;
        for (QWidget* field : dialog->findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QComboBox*>(field)) continue;
            if (!field->isEnabled() || !field->isVisible() || field->focusPolicy() == Qt::NoFocus)
                continue;
            field->setFocus();
            // A field that does not take the focus is left out. hasFocus() also holds when a focus
            // proxy has it, as in an editable combo box, so the keys go to focusWidget() and not
            // to the field.
            if (!field->hasFocus()) continue;
            ++tried;
            for (QChar key : freeKeys) {
                QTest::keyClick(QApplication::focusWidget(), key.toLower().toLatin1(),
                                Qt::AltModifier);
                // Built before the check so that a failure names the dialog, the key and the
                // field.
                const QByteArray pressed = dialog->objectName().toUtf8() + ": Alt+" +
                                           key.toLatin1() + " in " + field->objectName().toUtf8();
                // All fields are compared after each single key, so text that lands in a field
                // other than the focused one is noticed as well.
                QVERIFY2(fields() == shownBefore, pressed.constData());
            }
        }
        // Without this count the test would pass when every field had been skipped.
        QVERIFY2(tried > 0, qPrintable(dialog->objectName()));
        // Compared while the dialog is still open, so anything stored on closing does not count.
        QCOMPARE(m_env->SettingsKeys(), settingsBefore);
        dialog->reject();
    }
}

void OperatorWindowsTest::shiftF10OpensTheWindowsMenu_data() {
    // Each row focuses a different kind of control. An edit, alone or inside an editable combo
    // box, brings a context menu of its own, which must not come up in place of the window's.
    QTest::addColumn<int>("focus");
    QTest::newRow("edit") << kIdcTxtComming;
    QTest::newRow("check box") << kIdcDiagnose;
    QTest::newRow("editable combo") << kIdcDefaultTarget;
}

void OperatorWindowsTest::shiftF10OpensTheWindowsMenu() {
    QFETCH(int, focus);
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    FindControl(&window, focus)->setFocus();
    QVERIFY(PressKey(Qt::Key_F10, Qt::ShiftModifier));
    // The menu may open only after further events, so the check is repeated until it holds or the
    // time runs out.
    QTRY_VERIFY(window.CommandMenu()->isVisible());
    // Its commands are the only way to the About box and to the end of the program.
    QStringList commands;
    for (QAction* action : window.CommandMenu()->actions()) commands << action->objectName();
    QCOMPARE(commands, QStringList({QLatin1String(CMorlecDlg::kNameCommandPageLog),
                                    QLatin1String(CMorlecDlg::kNameCommandAbout),
                                    QLatin1String(CMorlecDlg::kNameCommandStartAtLogin),
                                    QLatin1String(CMorlecDlg::kNameCommandTestPage),
                                    QLatin1String(CMorlecDlg::kNameCommandEnd)}));
    window.CommandMenu()->close();
}

void OperatorWindowsTest::trayMenuBringsTheHiddenWindowBack() {
    // With this setting close() hides the window and the program goes on, as the checks at the end
    // show.
    CMorlecDlg& window = OpenShown("OnCloseAction=0\r\n");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenu* menu = window.TrayMenu();
    // TrayIcon() may be null where the desktop has no tray. The menu exists all the same and is
    // tested directly.
    if (window.TrayIcon()) QCOMPARE(window.TrayIcon()->contextMenu(), menu);
    const QList<QAction*> actions = menu->actions();
    // Guards the indexes 0 to 6 used below; further actions behind them are allowed.
    QVERIFY(actions.size() >= 7);
    QCOMPARE(actions[0]->objectName(), QLatin1String(CMorlecDlg::kNameCommandShow));
    QCOMPARE(actions[0]->text(), QStringLiteral("Morlec &anzeigen"));
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(actions[2]->objectName(), QLatin1String(CMorlecDlg::kNameCommandPageLog));
    QCOMPARE(actions[3]->objectName(), QLatin1String(CMorlecDlg::kNameCommandAbout));
    QCOMPARE(actions[4]->objectName(), QLatin1String(CMorlecDlg::kNameCommandStartAtLogin));
    QCOMPARE(actions[5]->objectName(), QLatin1String(CMorlecDlg::kNameCommandTestPage));
    QCOMPARE(actions[6]->objectName(), QLatin1String(CMorlecDlg::kNameCommandEnd));
    window.close();
    QVERIFY(!window.isVisible());
    // Triggered without opening the menu, so the test works without a tray.
    actions[0]->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(!window.IsEnded());
}

void OperatorWindowsTest::trayAndLampNameTheState() {
    CMorlecDlg& window = OpenShown();
    // Offscreen there is no tray: the window keeps what its icon would show.
    QWidget* lamp = FindControl(&window, kIdcLamp);
    QCOMPARE(window.TrayBitmap(), kBmpLampDisconnected);
    QCOMPARE(window.TrayToolTip(),
             window.windowTitle() + QStringLiteral("\nKeine Verbindung zu WinCC"));
    QCOMPARE(lamp->toolTip(), window.TrayToolTip());
    QCOMPARE(lamp->accessibleDescription(), window.TrayToolTip());
    // Kept to compare with the picture of the active state, which has to look different at the
    // same size.
    const QImage red = window.TrayPicture().pixmap(16, 16).toImage();
    QVERIFY(!red.isNull());
    // The project and one tick take the window from disconnected to active; the lamp's tooltip has
    // to follow the tray's.
    m_env->RunProject();
    m_env->Tick();
    QCOMPARE(window.TrayBitmap(), kBmpLampActive);
    QVERIFY(window.TrayToolTip().endsWith(
        QStringLiteral("Station aktiv: Meldungen werden weitergeleitet")));
    QVERIFY(window.TrayPicture().pixmap(16, 16).toImage() != red);
    QCOMPARE(lamp->toolTip(), window.TrayToolTip());
    // The amber lamp of a paging server out of reach is drawn in the window and the tray.
    window.ShowLamp(kBmpLampPagerAway);
    // Lamp and tray are set by separate calls. The text given here becomes the whole tooltip, as
    // the last check shows, with no state line added.
    window.ShowTrayState(kBmpLampPagerAway, "Morlec - Linie1");
    auto* picture = qobject_cast<QLabel*>(lamp);
    QVERIFY(picture && !picture->pixmap().isNull());
    QCOMPARE(window.TrayBitmap(), kBmpLampPagerAway);
    QVERIFY(!window.TrayPicture().pixmap(16, 16).isNull());
    QCOMPARE(window.TrayToolTip(), QStringLiteral("Morlec - Linie1"));
}

void OperatorWindowsTest::firstFocusAndNamesForScreenReaders() {
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Not the read-only project path: the first control that takes input.
    QCOMPARE(QApplication::focusWidget(), FindControl(&window, kIdcChooseProject));
    QCOMPARE(FindControl(&window, kIdcTxtComming)->accessibleName(), QStringLiteral("Kommend:"));
    QCOMPARE(FindControl(&window, kIdcProject)->accessibleName(), QStringLiteral("Projekt:"));
    QCOMPARE(FindControl(&window, kIdcTargetBlock)->accessibleName(),
             QString::fromUtf8("Empfänger aus Textblock:"));
    // Only the presence of these texts is checked, so their wording may change freely.
    QVERIFY(!FindControl(&window, kIdcChooseProject)->accessibleName().isEmpty());
    QVERIFY(!FindControl(&window, kIdcChooseProject)->toolTip().isEmpty());
    QVERIFY(!FindControl(&window, kIdcLamp)->accessibleName().isEmpty());
    // The drop button of the assignment dialog has a name too.
    CAssignTargetsDlg assign(m_classes, m_alarms, m_targets, &window);
    // The button's object name is its numeric id, hence the search by the number as text.
    auto* drop = assign.findChild<QWidget*>(QString::number(CAssignTargetsDlg::kIdDropButton));
    QVERIFY(drop && !drop->accessibleName().isEmpty() && !drop->toolTip().isEmpty());
}

void OperatorWindowsTest::labelsStandOnTheirFieldsLine() {
    CMorlecDlg& window = OpenShown();
    int checked = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        QWidget* field = label->buddy();
        // A label without a buddy, or one standing above its field, is not meant here. With a
        // label at y 10 and 20 high, a field at y 30 is still checked and one at y 31 is skipped.
        if (!field || field->y() > label->y() + label->height()) continue;
        ++checked;
        // Both rectangles are in the coordinates of their parent, so they compare only while label
        // and field share one. The gap check below wants at least one free column: a label at x
        // 10, 80 wide, ends at 89, so a field at 90 fails and one at 91 passes.
        const QRect own = label->geometry();
        const QRect other = field->geometry();
        // One pixel is allowed because centres are rounded to whole pixels when label and field
        // differ in height.
        QVERIFY2(qAbs(own.center().y() - other.center().y()) <= 1, qPrintable(label->text()));
        QVERIFY2(label->alignment() & Qt::AlignVCenter, qPrintable(label->text()));
        // A gap between the label and its field.
        QVERIFY2(own.right() < other.x() - 1, qPrintable(label->text()));
    }
    // Keeps the loop from passing with labels left out. A labelled field added to or taken from
    // the window changes this number.
    QCOMPARE(checked, 10);
}

void OperatorWindowsTest::selectionDialogsKeepTheirSize() {
    CMorlecDlg& window = OpenShown();
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    QSize opened;
    const QSize chosen(QSize(900, 640).expandedTo(QSize(1, 1)));
    {
        // Has to exist before the call below, which shows the dialog modally; the handler then
        // works on the open dialog. The block ends this answer before the next one is set up.
        CModalAnswer answer([&](QWidget* dialog) {
            opened = dialog->size();
            // The larger value counts for each side, as a large font can raise the minimum above
            // the chosen size: a minimum of 700 by 700 gives 900 by 700.
            dialog->resize(dialog->minimumSize().expandedTo(chosen));
        });
        window.RunPreselection(m_classes, m_alarms, filters);
    }
    // Reads the same file the window writes, past the program's own settings class.
    const CProfile profile(TestSystemFiles(), m_env->ConfigFile());
    const std::string kept = profile.ReadString("Windows", "PreselectSize", "");
    QVERIFY(!kept.empty());
    // The keys of the settings' own sections are not touched for it.
    QCOMPARE(profile.ReadString("Preselect", "PreselectSize", "none"), std::string("none"));
    QSize reopened;
    {
        // This time the handler only notes the size. The dialog must open as stored, for example
        // "900,640", and not as it did the first time.
        CModalAnswer answer([&](QWidget* dialog) { reopened = dialog->size(); });
        window.RunPreselection(m_classes, m_alarms, filters);
    }
    QCOMPARE(QString::fromStdString(kept),
             QStringLiteral("%1,%2").arg(reopened.width()).arg(reopened.height()));
    QVERIFY(reopened != opened);
    {
        CModalAnswer answer([&](QWidget* dialog) { dialog->resize(chosen); });
        window.RunAssignment(m_classes, m_alarms, m_targets);
    }
    QVERIFY(!profile.ReadString("Windows", "AssignSize", "").empty());
}

void OperatorWindowsTest::aboutBoxCannotBeShrunkOverItsText() {
    CAboutBox about(QStringLiteral("/opt/morlec/morlec.EXE"), QString());
    QVERIFY(ShowActive(&about));
    const QSize size = about.size();
    about.resize(120, 60);
    // Lets pending resize and layout events run, so the size read next is the final one.
    QApplication::processEvents();
    QCOMPARE(about.size(), size);
    // Equal limits fix the size, so the box cannot be enlarged either.
    QCOMPARE(about.minimumSize(), about.maximumSize());
}

void OperatorWindowsTest::diagnosticsWindowSaysWhyItIsEmpty() {
    CDiagnosticsWindow diagnostics;
    auto* lines =
        diagnostics.findChild<QPlainTextEdit*>(QLatin1String(CDiagnosticsWindow::kNameLines));
    QVERIFY(lines);
    // A placeholder shows only while the edit is empty, so the hint depends on this.
    QVERIFY(lines->toPlainText().isEmpty());
    QVERIFY(lines->placeholderText().contains(QStringLiteral("\"Diagnose\"")));
}

void OperatorWindowsTest::qtDialogsSpeakTheProgramsLanguage() {
    if (QLocale::system().language() == QLocale::English) QSKIP("The desktop speaks English.");
    // Qt's own texts in German: the buttons of its dialogs, the edits' menus.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Kopieren"));
    CMorlecDlg& window = OpenShown();
    QString title;
    // Set up before the click, because the file dialog is modal and its title can be read only
    // while it is open.
    CModalAnswer answer([&](QWidget* dialog) { title = dialog->windowTitle(); });
    QTest::mouseClick(FindControl<QAbstractButton>(&window, kIdcChooseProject), Qt::LeftButton);
    // Exactly one dialog may have appeared, and it must be this one.
    QCOMPARE(answer.Seen(), QStringList({QLatin1String(CMorlecDlg::kNameProjectFileDialog)}));
    QCOMPARE(title, QString::fromUtf8("Projektdatei öffnen"));
}

void OperatorWindowsTest::windowsFitTheScreen() {
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The available area leaves out panels and task bars, so it can be smaller than the screen.
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY2(window.height() <= screen.height() && window.width() <= screen.width(),
             qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
    // Every control can be reached: where the page is taller than the window, it scrolls
    // to the focused control.
    auto* page = window.findChild<QScrollArea*>(QLatin1String(CMorlecDlg::kNamePage));
    QVERIFY(page);
    QWidget* last = FindControl(&window, kIdcDiagnosticsWindow);
    last->setFocus();
    page->ensureWidgetVisible(last);
    QApplication::processEvents();
    // Mapped to the window, because the position within the scrolled page says nothing about what
    // is in view.
    const QRect shown(last->mapTo(&window, QPoint(0, 0)), last->size());
    QVERIFY(window.rect().contains(shown));
    // The selection dialogs follow the same font and stay within the screen too.
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    CPreselectDlg preselect(m_classes, m_alarms, filters, &window);
    // The dialogs must take the application's font, or their sizes below would say nothing about a
    // large one.
    QCOMPARE(preselect.font().pointSize(), QApplication::font().pointSize());
    QVERIFY(preselect.height() <= screen.height() && preselect.width() <= screen.width());
    CAssignTargetsDlg assign(m_classes, m_alarms, m_targets, &window);
    QCOMPARE(assign.font().pointSize(), QApplication::font().pointSize());
    QVERIFY(assign.height() <= screen.height() && assign.width() <= screen.width());
}

void OperatorWindowsTest::screenshots() {
    CMorlecDlg& window = OpenShown();
    // The suffix keeps the pictures of a run with a large font apart from those of a normal run.
    const QList<WindowShot> shots =
        SaveEveryWindow(window, *m_env, m_classes, m_alarms, m_targets, Suffix());
    // A window left out would otherwise go unnoticed, since the loop only looks at the pictures it
    // gets.
    QCOMPARE(shots.size(), kEveryWindowCount);
    for (const WindowShot& shot : shots)
        QVERIFY2(ShotProblem(shot).isEmpty(), qPrintable(ShotProblem(shot)));
}

// The class with Q_OBJECT stands in a source file, so its moc output has to be included here,
// after the class.
MORLEC_GUI_TEST_MAIN(OperatorWindowsTest)
#include "operatorwindows_test.moc"
