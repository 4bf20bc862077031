// The screenshots of the user's guide (docs/guide.md), taken of the real windows as a new
// user meets them after the guide's first steps: the settings page of a station whose project
// runs and whose settings the guide walks through, the window's menu, the preselection and
// the assignment over a plant's catalogue, the diagnostics window, the test page dialog after
// a page was sent, and the page log window with the rows of a few alarms, one of them a fault,
// and of the test page, both acknowledged on the pager. The files are named
// "guide-<name><suffix>.png"; scripts/guide-screenshots.sh copies them into docs/guide/.

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPoint>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "app/morlecdlg.h"
#include "app/pagelogwindow.h"
#include "app/translations.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "dialogs/testpagedlg.h"
#include "platform/info/diagnosticswindow.h"
#include "platform/qttext/uitext.h"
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
    // Whether the fake Tavrix has been sent a command that holds this text.
    bool TavrixGot(const std::string& part) const;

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

bool GuideScreenshotsTest::TavrixGot(const std::string& part) const {
    const std::vector<std::string> commands = m_env->Tavrix().Commands();
    return std::any_of(commands.begin(), commands.end(), [&part](const std::string& command) {
        return command.find(part) != std::string::npos;
    });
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
    // The catalogue of that import, message 1 ticked for paging, message 2 not; message 3
    // was configured after the import and is missing.
    {
        std::ofstream catalogue(m_env->Folder() + "/Linie1.MLX", std::ios::binary);
        catalogue << "1\t1\tMeier\t1\tDruck hoch\t\t5\r\n"
                     "2\t0\tSchulz\t2\tTemperatur\t\t5\r\n";
    }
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

    // The first test page, to Meier, as the guide's walk-through sends it before any alarm.
    std::string testCallId;
    {
        CTestPageDlg testPage(
            window.Station().TestPageState(), "leitstand-1", "04.01.2027 09:30",
            [&](const std::string& recipient, const std::string& text) {
                const TestPageResult result = window.Station().SendTestPage(recipient, text);
                testCallId = result.callId;
                return result;
            },
            &window);
        QVERIFY(ShowActive(&testPage));
        auto* recipient =
            testPage.findChild<QComboBox*>(QLatin1String(CTestPageDlg::kNameRecipient));
        QVERIFY(recipient);
        // The list starts with no choice, as the operator finds it; Down goes through it.
        recipient->setFocus();
        for (int i = 0;
             i < recipient->count() && recipient->currentText() != QStringLiteral("Meier"); ++i)
            QTest::keyClick(recipient, Qt::Key_Down);
        QCOMPARE(recipient->currentText(), QStringLiteral("Meier"));
        testPage.findChild<QAbstractButton*>(QLatin1String(CTestPageDlg::kNameSend))->click();
        QVERIFY(!testCallId.empty());
        QCOMPARE(testPage.findChild<QLineEdit*>(QLatin1String(CTestPageDlg::kNameCallId))->text(),
                 QString::fromStdString(testCallId));
        Shoot(&testPage, "guide-testpage");
    }
    QTRY_VERIFY_WITH_TIMEOUT(TavrixGot(testCallId), 10000);

    // Then three alarms: message 1 is paged, 2 is not ticked, 3 is not in the catalogue (a
    // fault). Meier acknowledges the test page and the page of message 1 on his pager.
    m_env->Engine().Raise(1);
    m_env->Engine().Raise(2);
    m_env->Engine().Raise(3);
    QTRY_VERIFY_WITH_TIMEOUT((m_env->Tick(), TavrixGot("\":1\"")), 10000);
    m_env->Tavrix().Fire("[CallSigned(\"Meier\",\"\",\"" + testCallId + "\")]");
    m_env->Tavrix().Fire(R"([CallSigned("Meier","",":1")])");
    m_env->Tick();
    window.OpenPageLog();
    CPageLogWnd* log = window.PageLogWindow();
    QVERIFY(log);
    auto* list = log->findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    auto* story = log->findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameStory));
    // Every row is there: the test page queued, sent and acknowledged; each message came,
    // message 1 queued, sent, acknowledged by Meier and in WinCC, then acknowledged.
    const auto rowOf = [list](const QString& number, const QString& event) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->index(row, 1).data().toString() == number &&
                list->model()->index(row, 3).data().toString() == event)
                return row;
        }
        return -1;
    };
    const auto has = [list](int column, const QString& text) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->index(row, column).data().toString() == text) return true;
        }
        return false;
    };
    const QString came = UiText("kam");
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_env->Tick(), rowOf(QStringLiteral("3"), came) >= 0 &&
                            rowOf(UiText("Testruf"), UiText("R\u00FCckmeldung")) >= 0 &&
                            has(8, UiText("in WinCC quittiert"))),
        10000);
    // The story of message 1, from its coming to its acknowledgement in WinCC.
    const int first = rowOf(QStringLiteral("1"), came);
    QVERIFY(first >= 0);
    list->setCurrentIndex(list->model()->index(first, 0));
    log->Model().AskStory(static_cast<size_t>(first));
    QTRY_VERIFY(story->model()->rowCount() >= 5);
    // The column of what became of each row widened to its texts, as a double click on the
    // edge of its heading widens it, so that the reasons show whole.
    list->resizeColumnToContents(4);
    QVERIFY(ShowActive(log));
    Shoot(log, "guide-pagelog");
}

MORLEC_GUI_TEST_MAIN(GuideScreenshotsTest)
#include "guide_test.moc"
