// The main window's project row and the words it has for what it cannot do: the project the
// runtime runs taken over with button 1042 (by a click and by its mnemonic), an empty recipient
// list without Tavrix that opens no blank row and says why, and a station in Standby that says
// so in the status line. In the desktop's language, German or English, with screenshots; with
// MORLEC_TEST_FONT (points) the application font is that large.

#include <map>
#include <memory>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "app/morlecdlg.h"
#include "app/translations.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowenvironment.h"
#include "tests/gui/windowscreenshots.h"
#include "tests/support/plantproject.h"

namespace {

// A path of the runtime's own form, which names no file on this computer.
constexpr const char* kRuntimeProject = "C:\\Anlagen\\Wasserwerk\\Wasserwerk.MCP";

bool English() {
    return QLocale(QLocale::system().uiLanguages().value(0)).language() == QLocale::English;
}

// The text the window shows, by the desktop's language.
QString Shown(const char* german, const char* english) {
    return QString::fromUtf8(English() ? english : german);
}

}  // namespace

class ProjectAndStateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runtimesProjectIsTakenOver_data();
    void runtimesProjectIsTakenOver();
    void withoutARuntimeProjectNothingChanges();
    void emptyRecipientListSaysWhyAndOpensNoBlankRow();
    void recipientListOpensWithItsRecipients();
    void standbyIsSaidInTheStatusLine();

private:
    CMorlecDlg& OpenShown(const std::string& settings);
    QString Suffix() const {
        return (English() ? QStringLiteral("-en") : QString()) + TestFontSuffix();
    }

    std::unique_ptr<CWindowEnvironment> m_env;
};

void ProjectAndStateTest::initTestCase() {
    ApplyTestFont();
    InstallTranslations(*QCoreApplication::instance());
}

void ProjectAndStateTest::init() {
    m_env = std::make_unique<CWindowEnvironment>();
    QVERIFY(m_env->Valid());
}

void ProjectAndStateTest::cleanup() {
    m_env.reset();
}

CMorlecDlg& ProjectAndStateTest::OpenShown(const std::string& settings) {
    m_env->WriteSettings(settings);
    CMorlecDlg& window = m_env->Open();
    window.show();
    window.activateWindow();
    return window;
}

void ProjectAndStateTest::runtimesProjectIsTakenOver_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("mnemonic") << true;
}

void ProjectAndStateTest::runtimesProjectIsTakenOver() {
    QFETCH(bool, byKey);
    m_env->Engine().Run(MakeStationProject(), kRuntimeProject);
    CMorlecDlg& window = OpenShown("");
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* button = FindControl<QPushButton>(&window, kIdcTakeOverProject);
    QVERIFY(button);
    QCOMPARE(button->text(), Shown("Runtime-Pro&jekt übernehmen", "Take &over runtime project"));
    // The whole caption fits the button.
    QVERIFY2(
        button->sizeHint().width() <= button->width(),
        qPrintable(QStringLiteral("%1 > %2").arg(button->sizeHint().width()).arg(button->width())));
    CModalAnswer modal;
    if (byKey) {
        FindControl(&window, kIdcTxtComming)->setFocus();
        QVERIFY(PressKey(Qt::Key(English() ? Qt::Key_O : Qt::Key_J), Qt::AltModifier));
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A mnemonic presses the button as a click would, a moment later.
    QTRY_COMPARE(FindControl<QLineEdit>(&window, kIdcProject)->text(),
                 QString::fromLatin1(kRuntimeProject));
    QVERIFY2(modal.Seen().isEmpty(), qPrintable(modal.Seen().join(u',')));
    // The file dialog is not asked: the path is the runtime's, as it names it.
    QVERIFY(!window.FileDialog().LastRequest());
    QCOMPARE(m_env->SettingsKeys().at("Project"), std::string(kRuntimeProject));
    QCOMPARE(window.windowTitle(), QStringLiteral("Morlec - Wasserwerk"));
    QVERIFY(FindControl(&window, kIdcImport)->isEnabled());
    // The supervision connects to it and the status line names it.
    QTRY_COMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
                 QString::fromLatin1(kRuntimeProject));
    if (!byKey)
        QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-runtime-project") + Suffix())
                     .isEmpty());
}

void ProjectAndStateTest::withoutARuntimeProjectNothingChanges() {
    // The runtime knows the project but runs none.
    CMorlecDlg& window = OpenShown(std::string("Project=") + kWindowProject + "\r\n");
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto before = m_env->SettingsKeys();
    QString said;
    CModalAnswer modal([&](QWidget* widget) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            said = box->text();
            QVERIFY(!SaveScreenshot(box, QStringLiteral("morlec-no-runtime-project") + Suffix())
                         .isEmpty());
        }
    });
    QTest::mouseClick(FindControl(&window, kIdcTakeOverProject), Qt::LeftButton);
    QCOMPARE(modal.Seen(), QStringList({QLatin1String(CMorlecDlg::kNameMessageBox)}));
    QCOMPARE(said, Shown("Es läuft kein WinCC-Projekt, das übernommen werden könnte.",
                         "No WinCC project is running that could be taken over."));
    QCOMPARE(m_env->SettingsKeys(), before);
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcProject)->text(),
             QString::fromLatin1(kWindowProject));
    QCOMPARE(window.windowTitle(), QStringLiteral("Morlec - Linie1"));
}

void ProjectAndStateTest::emptyRecipientListSaysWhyAndOpensNoBlankRow() {
    m_env->RemoveTavrix();
    CMorlecDlg& window = OpenShown(std::string("Project=") + kWindowProject + "\r\n");
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* combo = FindControl<QComboBox>(&window, kIdcDefaultTarget);
    QCOMPARE(combo->count(), 0);
    const QString note = Shown("Tavrix nicht erreichbar", "Tavrix not reachable");
    // The empty field says why there is nothing to choose.
    QCOMPARE(combo->lineEdit()->placeholderText(), note);
    QVERIFY(combo->lineEdit()->fontMetrics().horizontalAdvance(note) < combo->lineEdit()->width());
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-no-recipients") + Suffix()).isEmpty());
    combo->setFocus();
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(!combo->view()->isVisible());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), note);
    QToolTip::hideText();
    // A default recipient typed by hand is still taken, and the list still opens no row.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Meier"));
    QCOMPARE(m_env->SettingsKeys().at("DefaultTarget"), std::string("Meier"));
    QVERIFY(PressKey(Qt::Key_F4));
    QVERIFY(!combo->view()->isVisible());
    QCOMPARE(combo->count(), 0);
}

void ProjectAndStateTest::recipientListOpensWithItsRecipients() {
    CMorlecDlg& window = OpenShown(std::string("Project=") + kWindowProject + "\r\n");
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* combo = FindControl<QComboBox>(&window, kIdcDefaultTarget);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->lineEdit()->placeholderText(), QString());
    combo->setFocus();
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
}

void ProjectAndStateTest::standbyIsSaidInTheStatusLine() {
    m_env->RunProject();
    m_env->Engine().SetRedundancy(2);
    CMorlecDlg& window = OpenShown(std::string("Project=") + kWindowProject + "\r\n");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_env->Tick();
    m_env->Tick();
    auto* status = FindControl<QLineEdit>(&window, kIdcStatus);
    QCOMPARE(status->text(),
             Shown("Standby - keine Weiterleitung", "Standby - nothing is forwarded"));
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-standby-words") + Suffix()).isEmpty());
    // Master again: the line names the running project.
    m_env->Engine().SetRedundancy(1);
    m_env->Tick();
    QCOMPARE(status->text(), QString::fromLatin1(kWindowProject));
}

MORLEC_GUI_TEST_MAIN(ProjectAndStateTest)
#include "projectandstate_test.moc"
