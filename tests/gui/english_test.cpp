// The windows in English, as a desktop whose language is English (LANG=en_US.UTF-8) shows
// them: their texts, one mnemonic a control, the settings still storing the program's own
// texts, the program's texts behind the windows unchanged, and screenshots of every window.
// With MORLEC_TEST_FONT (points) the application font is that large.

#include <filesystem>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "app/morlecdlg.h"
#include "tests/support/systemfiles.h"
#include "app/translations.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "lib/utils/utils.h"
#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowenvironment.h"
#include "tests/gui/windowscreenshots.h"
#include "tests/support/plantcatalogue.h"

// Opens the main window and its dialogs on an English desktop and compares their texts, while
// checking that stored settings and internal texts stay German. init gives each test a fresh
// CWindowEnvironment, which holds the settings file and the main window, and cleanup drops it
// again. Tests reach the window through OpenShown, which writes the settings first, and build
// further dialogs on the stack from the shared plant data. Those dialogs are children of the main
// window and must be gone before cleanup, which their scope ensures.
class EnglishTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowSpeaksEnglish();
    void mnemonicsAreUniqueInEveryWindow();
    void settingsKeepTheProgramsTexts();
    void settingNotStoredIsSaidInEnglish();
    void dialogsSpeakEnglish();
    void screenshots();

private:
    CMorlecDlg& OpenShown();
    QString Suffix() const;

    // Owns the main window that OpenShown returns by reference, so such a reference is valid only
    // until cleanup.
    std::unique_ptr<CWindowEnvironment> m_env;
    // Qt Test runs all tests on one object, so these three are built once and shared, unlike
    // m_env.
    CWinCCClassArray m_classes = MakePlantClasses();
    // 288 is the total that dialogsSpeakEnglish expects in the count line.
    CWinCCAlarmArray m_alarms = MakePlantCatalogue(288);
    CStringArray m_targets = MakePlantRecipients();
};

// Font and translations are set before a window exists, so every window is built with both.
void EnglishTest::initTestCase() {
    ApplyTestFont();
    InstallTranslations(*QCoreApplication::instance());
}

void EnglishTest::init() {
    // The first entry is the preferred interface language; en-US and en-GB both count as English.
    // The skip comes before the environment is made, so no window is opened on another desktop.
    if (QLocale(QLocale::system().uiLanguages().value(0)).language() != QLocale::English)
        QSKIP("Run with LANG=en_US.UTF-8.");
    m_env = std::make_unique<CWindowEnvironment>();
    // A failed check in init keeps the test function from running, so the tests can use m_env
    // without checking it.
    QVERIFY(m_env->Valid());
}

void EnglishTest::cleanup() {
    // Resetting an empty pointer does nothing, so this also holds when init was skipped before
    // creating the environment.
    m_env.reset();
}

CMorlecDlg& EnglishTest::OpenShown() {
    // Written before Open, so the project is already in the file when the window is created.
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n");
    CMorlecDlg& window = m_env->Open();
    window.show();
    // Several tests set the focus and type, which needs an active window.
    window.activateWindow();
    return window;
}

QString EnglishTest::Suffix() const {
    return QStringLiteral("-en") + TestFontSuffix();
}

void EnglishTest::mainWindowSpeaksEnglish() {
    CMorlecDlg& window = OpenShown();
    QCOMPARE(FindControl<QAbstractButton>(&window, kIdcSendAllMessages)->text(),
             QStringLiteral("Forward &all messages"));
    QCOMPARE(FindControl<QAbstractButton>(&window, kIdcAssign)->text(),
             QStringLiteral("Assign &recipients..."));
    // Read before RunProject below, while there is no connection yet.
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
             QStringLiteral("No connection to WinCC."));
    auto* close = FindControl<QComboBox>(&window, kIdcOnCloseAction);
    QCOMPARE(close->itemText(0), QStringLiteral("Hide window"));
    QCOMPARE(FindControl<QComboBox>(&window, kIdcTextBlock)->currentText(),
             QStringLiteral("<automatic>"));
    QStringList commands;
    // A separator is an action too and has an empty text, hence the QString() among the expected
    // commands. The comparison covers the order as well.
    for (QAction* action : window.TrayMenu()->actions()) commands << action->text();
    // The braces stand inside parentheses because the preprocessor would otherwise split the
    // macro's arguments at the commas between them.
    QCOMPARE(commands,
             QStringList({QStringLiteral("&Show Morlec"), QString(), QStringLiteral("&Page log..."),
                          QStringLiteral("&About Morlec..."), QStringLiteral("Start at &login"),
                          QStringLiteral("Send &test page..."), QStringLiteral("E&xit Morlec")}));
    // The caption is the key by which another start finds this one: it stays as it is.
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("Morlec - ")));
    // Behind the windows the program's texts, and so its diagnostics lines, stay German.
    QCOMPARE(UtilsLoadText(102), std::string("Keine Verbindung zu WinnCC."));
    // From here on the same window is checked in its connected state, so the tests of the
    // unconnected texts have to stay above.
    m_env->RunProject();
    m_env->Tick();
    m_env->Tick();
    // Only the end is compared, since the state follows other text in the title.
    QVERIFY(FindControl<QGroupBox>(&window, kIdcConnection)
                ->title()
                .endsWith(QStringLiteral(" : Single station")));
    QVERIFY(FindControl(&window, kIdcLamp)
                ->toolTip()
                .endsWith(
                    QStringLiteral("Connected to WinCC, station active: messages are forwarded")));
}

void EnglishTest::mnemonicsAreUniqueInEveryWindow() {
    CMorlecDlg& window = OpenShown();
    // Order matters for these locals: the filter store refers to the settings and the dialog to
    // the store, and C++ destroys them in reverse.
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    CPreselectDlg preselect(m_classes, m_alarms, filters, &window);
    CAssignTargetsDlg assign(m_classes, m_alarms, m_targets, &window);
    CAboutBox about(QStringLiteral("/opt/morlec/morlec.EXE"), QString());
    CDiagnosticsWindow diagnostics;
    // The menus are listed on their own beside the main window, so a clash inside a menu is found
    // as well.
    const QList<QWidget*> windows = {
        &window, window.CommandMenu(), window.TrayMenu(), &preselect, &assign,
        &about,  &diagnostics};
    // Each window is checked by itself: the same letter may serve in two windows, but not twice in
    // one.
    for (QWidget* each : windows) {
        const QStringList shared = SharedMnemonics(each);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral("; "))));
    }
}

void EnglishTest::settingsKeepTheProgramsTexts() {
    CMorlecDlg& window = OpenShown();
    // The import stores the text block as the program names it, "<automatisch>".
    CModalAnswer answer;
    // mouseClick delivers its events before it returns, so the results of the import can be read
    // on the next lines.
    QTest::mouseClick(FindControl<QAbstractButton>(&window, kIdcImport), Qt::LeftButton);
    QCOMPARE(m_env->SettingsKeys().at("TextBlock"), std::string("<automatisch>"));
    // Checks the value in memory as well as the one in the file. The combo box shows "<automatic>"
    // for it, so a displayed text that slipped into the settings would fail here.
    QCOMPARE(window.Station().Settings().m_strTextBlock, std::string("<automatisch>"));
    // The import's outcome in the status line, in English with its number.
    const int read = window.Station().Link().Catalogue().GetAlarmCount();
    // Without this, an import that read nothing would still pass with "0 messages read from
    // WinCC."
    QVERIFY(read > 0);
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
             QStringLiteral("%1 messages read from WinCC.").arg(read));
}

void EnglishTest::settingNotStoredIsSaidInEnglish() {
    CMorlecDlg& window = OpenShown();
    // No file can replace a folder: every write is refused.
    std::filesystem::remove(m_env->ConfigFile());
    // The file has to be removed first, because a directory can't be created where a file of that
    // name exists. OpenShown must come before both, as it writes this very file.
    std::filesystem::create_directory(m_env->ConfigFile());
    auto* coming = FindControl<QLineEdit>(&window, kIdcTxtComming);
    coming->setFocus();
    // Seven keystrokes in one field still count as one setting not stored, so the message stays in
    // the singular.
    QTest::keyClicks(coming, QStringLiteral("CAUTION"));
    auto* status = FindControl<QLineEdit>(&window, kIdcStatus);
    QCOMPARE(status->text(), QStringLiteral("Setting not stored: not a regular file"));
    QCOMPARE(coming->toolTip(), QStringLiteral("Not stored: not a regular file"));
    // The leading line break shows that the hint is the tooltip's last line, below the usual text.
    QVERIFY(window.TrayToolTip().endsWith(QStringLiteral("\nSetting not stored")));
    QTest::mouseClick(FindControl<QAbstractButton>(&window, kIdcTerminateOnShutdown),
                      Qt::LeftButton);
    // A second, different setting fails, so the count goes from one to 2 and the wording to the
    // plural.
    QCOMPARE(status->text(), QStringLiteral("2 settings not stored: not a regular file"));
    QVERIFY(window.TrayToolTip().endsWith(QStringLiteral("\n2 settings not stored")));
}

void EnglishTest::dialogsSpeakEnglish() {
    CMorlecDlg& window = OpenShown();
    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    CPreselectDlg preselect(m_classes, m_alarms, filters, &window);
    QVERIFY(ShowActive(&preselect));
    QCOMPARE(preselect.windowTitle(), QStringLiteral("Message preselection"));
    auto* list = FindControl<QTreeView>(&preselect, CPreselectDlg::kIdList);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Number"));
    QCOMPARE(FindControl<QLabel>(&preselect, CPreselectDlg::kIdCount)->text(),
             QStringLiteral(" 288 of 288 messages, 96 selected"));
    // Filtered, the line keeps its two numbers apart.
    auto* number = FindControl<QLineEdit>(&preselect, CPreselectDlg::kIdFilterNumber);
    // Setting the text is not enough; the filter takes effect with the click on Apply.
    number->setText(QStringLiteral("1001"));
    QTest::mouseClick(FindControl<QPushButton>(&preselect, CPreselectDlg::kIdApply),
                      Qt::LeftButton);
    // The filter narrows the first number from 288 to 1. The 96 stays, because it counts the
    // selected messages of the whole catalogue and not those in view.
    QCOMPARE(FindControl<QLabel>(&preselect, CPreselectDlg::kIdCount)->text(),
             QStringLiteral(" 1 of 288 messages, 96 selected"));
    // This dialog and the about box are never shown here, so their texts must be in place once
    // they are constructed.
    CAssignTargetsDlg assign(m_classes, m_alarms, m_targets, &window);
    QCOMPARE(assign.windowTitle(), QStringLiteral("Assign recipients and texts"));
    CAboutBox about(QStringLiteral("/opt/morlec/morlec.EXE"), QString());
    QVERIFY(about.findChild<QLabel*>(QLatin1String(CAboutBox::kNameProgramFolder))
                ->text()
                .startsWith(QStringLiteral("Program folder: ")));
    QVERIFY(assign.findChild<QLabel*>(QLatin1String(CAssignTargetsDlg::kNameHint))
                ->text()
                .startsWith(QStringLiteral("Edit text: F2")));
}

void EnglishTest::screenshots() {
    CMorlecDlg& window = OpenShown();
    const QList<WindowShot> shots =
        SaveEveryWindow(window, *m_env, m_classes, m_alarms, m_targets, Suffix());
    // Compared before the loop, since a window missing from the list would otherwise go unnoticed.
    QCOMPARE(shots.size(), kEveryWindowCount);
    // ShotProblem gives an empty text for a good shot and otherwise the reason, which becomes the
    // failure message.
    for (const WindowShot& shot : shots)
        QVERIFY2(ShotProblem(shot).isEmpty(), qPrintable(ShotProblem(shot)));
}

MORLEC_GUI_TEST_MAIN(EnglishTest)
#include "english_test.moc"
