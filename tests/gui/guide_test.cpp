// The screenshots of the user's guide (docs/guide.md), taken of the real windows as a new
// user meets them after the guide's first steps: the settings page of a station whose project
// runs and whose settings the guide walks through, the window's menu, the preselection and
// the assignment over a plant's catalogue, and the diagnostics window. The files are named
// "guide-<name><suffix>.png"; scripts/guide-screenshots.sh copies them into docs/guide/.

#include <memory>
#include <string>

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QScreen>
#include <QTest>

#include "app/morlecdlg.h"
#include "app/translations.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "platform/info/diagnosticswindow.h"
#include "station/preselectfilters.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowenvironment.h"
#include "tests/gui/windowscreenshots.h"
#include "tests/support/plantcatalogue.h"
#include "tests/support/systemfiles.h"

class GuideScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void guideScreenshots();

private:
    // The shot of a window as it is shown now, checked as every window screenshot is.
    void Shoot(QWidget* window, const char* name);

    std::unique_ptr<CWindowEnvironment> m_env;
    CWinCCClassArray m_classes = MakePlantClasses();
    CWinCCAlarmArray m_alarms = MakePlantCatalogue(60);
    CStringArray m_targets = MakePlantRecipients();
};

void GuideScreenshotsTest::initTestCase() {
    InstallTranslations(*QCoreApplication::instance());
}

void GuideScreenshotsTest::init() {
    m_env = std::make_unique<CWindowEnvironment>();
    QVERIFY(m_env->Valid());
}

void GuideScreenshotsTest::cleanup() {
    m_env.reset();
}

void GuideScreenshotsTest::Shoot(QWidget* window, const char* name) {
    WindowShot shot;
    shot.name = QLatin1String(name) + qEnvironmentVariable("MORLEC_GUIDE_SUFFIX");
    shot.path = SaveScreenshot(window, shot.name, &shot.image);
    shot.windowSize = window->size();
    shot.frame = window->frameGeometry();
    if (const QScreen* screen = window->screen()) shot.screen = screen->availableGeometry();
    QVERIFY2(ShotProblem(shot).isEmpty(), qPrintable(ShotProblem(shot)));
}

void GuideScreenshotsTest::guideScreenshots() {
    // The settings the guide's example station ends with: its own prefixes, a default
    // recipient, acknowledgements and gone messages handed over as Tavrix's own events, a
    // selection of messages, and the catalogue's text and recipients from blocks 2 and 3.
    m_env->WriteSettings(std::string("Project=") + kWindowProject +
                         "\r\n"
                         "TxtComming=ALARM:\r\n"
                         "TxtSigned=QUITTIERT:\r\n"
                         "TxtGoing=GEHT:\r\n"
                         "DefaultTarget=Bereitschaft\r\n"
                         "HandleSigning=2\r\n"
                         "HandleGoing=2\r\n"
                         "SendAllMessages=0\r\n"
                         "TextBlock=2\r\n"
                         "TargetBlock=3\r\n");
    m_env->RunProject();
    CMorlecDlg& window = m_env->Open();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_env->Tick();
    m_env->Tick();
    Shoot(&window, "guide-main");

    window.CommandMenu()->popup(window.mapToGlobal(QPoint(40, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(window.CommandMenu()));
    Shoot(window.CommandMenu(), "guide-menu");
    window.CommandMenu()->close();

    CMorlecSettings settings(TestSystemFiles(), m_env->ConfigFile());
    CSettingsFilterStore filters(settings);
    {
        CPreselectDlg preselect(m_classes, m_alarms, filters, &window);
        QVERIFY(ShowActive(&preselect));
        Shoot(&preselect, "guide-preselect");
    }
    {
        CAssignTargetsDlg assign(m_classes, m_alarms, m_targets, &window);
        QVERIFY(ShowActive(&assign));
        Shoot(&assign, "guide-assign");
    }
    {
        CDiagnosticsWindow diagnostics;
        QVERIFY(ShowActive(&diagnostics));
        Shoot(&diagnostics, "guide-diagnostics");
    }
}

MORLEC_GUI_TEST_MAIN(GuideScreenshotsTest)
#include "guide_test.moc"
