#include "tests/gui/windowscreenshots.h"

#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QPoint>
#include <QTest>

#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "station/preselectfilters.h"
#include "tests/gui/guitestbase.h"
#include "tests/support/systemfiles.h"

void ApplyTestFont() {
    const int points = qEnvironmentVariableIntValue("MORLEC_TEST_FONT");
    if (points <= 0) return;
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
}

QString TestFontSuffix() {
    const int points = qEnvironmentVariableIntValue("MORLEC_TEST_FONT");
    return points > 0 ? QStringLiteral("-%1pt").arg(points) : QString();
}

void SaveEveryWindow(CMorlecDlg& window, CWindowEnvironment& env, const CWinCCClassArray& classes,
                     CWinCCAlarmArray& alarms, const CStringArray& targets, const QString& suffix) {
    env.RunProject();
    env.Tick();
    env.Tick();
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("window-main") + suffix).isEmpty());
    window.TrayMenu()->popup(window.mapToGlobal(QPoint(40, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(window.TrayMenu()));
    QVERIFY(
        !SaveScreenshot(window.TrayMenu(), QStringLiteral("window-traymenu") + suffix).isEmpty());
    window.TrayMenu()->close();

    CMorlecSettings settings(TestSystemFiles(), env.ConfigFile());
    CSettingsFilterStore filters(settings);
    CPreselectDlg preselect(classes, alarms, filters, &window);
    QVERIFY(ShowActive(&preselect));
    QVERIFY(!SaveScreenshot(&preselect, QStringLiteral("window-preselect") + suffix).isEmpty());
    preselect.close();
    CAssignTargetsDlg assign(classes, alarms, targets, &window);
    QVERIFY(ShowActive(&assign));
    QVERIFY(!SaveScreenshot(&assign, QStringLiteral("window-assign") + suffix).isEmpty());
    assign.close();
    CAboutBox about(QStringLiteral("/opt/morlec/morlec.EXE"), QString());
    QVERIFY(ShowActive(&about));
    QVERIFY(!SaveScreenshot(&about, QStringLiteral("window-about") + suffix).isEmpty());
    about.close();
    CDiagnosticsWindow diagnostics;
    QVERIFY(ShowActive(&diagnostics));
    QVERIFY(!SaveScreenshot(&diagnostics, QStringLiteral("window-diagnostics") + suffix).isEmpty());
}
