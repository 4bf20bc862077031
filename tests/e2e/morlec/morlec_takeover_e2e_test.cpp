// The main window against the real wincc-sim, which runs its project under a path of the
// runtime's own form (`--as 'C:\...'`): "Runtime-Projekt übernehmen" takes that path over, the
// supervision connects to it, and the catalogue is imported from it, with no file dialog and
// no hand edit of morlec.cfg.

#include <filesystem>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/morlecdlg.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "platform/odk/socketclient.h"
#include "platform/process/programpath.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/trace/viewerbackend.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/gui/guitestbase.h"
#include "tests/support/settingsreader.h"
#include "tests/support/tempfolder.h"

namespace {

constexpr const char* kRuntimeProject = "C:\\Anlagen\\Wasserwerk\\Wasserwerk.MCP";

}  // namespace

class TakeOverE2eTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TavrixRegisterClass(); }
    void runtimesProjectIsTakenOverAndItsCatalogueImported();
};

void TakeOverE2eTest::runtimesProjectIsTakenOverAndItsCatalogueImported() {
    Plant plant;
    QVERIFY(plant.Valid());
    QVERIFY(plant.StartWinCC(kRuntimeProject));
    QVERIFY(plant.StartTavrix());
    TempFolder folder("morlec-takeover-e2e");
    QVERIFY(folder.Valid());
    PlatformSetProgramPathForTest(folder.Path() + "/morlec");

    CSystemClock clock;
    CPosixFs files;
    OdkSocketClient scada;
    CNoViewer viewer;
    const StationContext context(clock, files, scada, viewer);
    {
        CMorlecDlg window(context, false);
        window.Open();
        QVERIFY(ShowActive(&window));
        // Nothing is chosen yet: the runtime's project is not forwarded.
        QTRY_VERIFY(window.Station().IsSupervisionConnected());
        QCOMPARE(FindControl<QLineEdit>(&window, kIdcProject)->text(), QString());

        CModalAnswer modal;
        QTest::mouseClick(FindControl<QPushButton>(&window, kIdcTakeOverProject), Qt::LeftButton);
        QVERIFY2(modal.Seen().isEmpty(), qPrintable(modal.Seen().join(u',')));
        QCOMPARE(FindControl<QLineEdit>(&window, kIdcProject)->text(),
                 QString::fromLatin1(kRuntimeProject));
        QCOMPARE(ReadSettingsKeys(folder.Path() + "/morlec.cfg").at("Project"),
                 std::string(kRuntimeProject));
        QCOMPARE(window.windowTitle(), QStringLiteral("Morlec - Wasserwerk"));
        QTRY_COMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
                     QString::fromLatin1(kRuntimeProject));

        // The runtime opens its project's message configuration by that path: the catalogue
        // comes from it and lands beside the program under the project's title.
        auto* import = FindControl<QPushButton>(&window, kIdcImport);
        QVERIFY(import->isEnabled());
        QTest::mouseClick(import, Qt::LeftButton);
        QVERIFY2(modal.Seen().isEmpty(), qPrintable(modal.Seen().join(u',')));
        QVERIFY(std::filesystem::exists(folder.Path() + "/Wasserwerk.MLX"));
        QVERIFY(window.Station().Link().Catalogue().GetAlarmCount() > 0);
        window.Station().Close();
        QVERIFY(scada.WaitIdle());
    }
    PlatformSetProgramPathForTest("");
}

MORLEC_GUI_TEST_MAIN(TakeOverE2eTest)
#include "morlec_takeover_e2e_test.moc"
