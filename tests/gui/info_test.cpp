// The info component: created by its class id, the About box, and the diagnostics window
// that serves the trace viewer's endpoint while no vesk does.

#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "lib/utils/tracelink.h"
#include "lib/utils/utils.h"
#include "platform/com/com.h"
#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "platform/info/info.h"
#include "platform/info/infoclass.h"
#include "platform/ipc/runtimedir.h"
#include "platform/trace/viewersocket.h"
#include "tests/gui/guitestbase.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempfolder.h"

namespace {

// The trace link over the runtime folder's endpoints, as the program makes it; this test's own.
CUtilsTraceLink& TraceLink() {
    // Local statics are initialised once even if several threads arrive together, as the flood's
    // writers may. The link is built from viewers, so viewers is declared first and destroyed
    // last.
    static CViewerSocketLink viewers;
    static CUtilsTraceLink link(viewers);
    return link;
}

// Needs the class registered by initTestCase. The result code is not passed on, so a caller has to
// check the pointer.
ComPtr<IMorlecInfo> CreateInfo() {
    ComPtr<IMorlecInfo> info;
    CoCreateInstance(CLSID_MorlecInfo, nullptr, CLSCTX_ALL, IID_IMorlecInfo, info.ReceiveVoid());
    return info;
}

QWidget* DiagnosticsWindow() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A closed window can stay among the top-level widgets until it is deleted, so a hidden
        // one counts as gone.
        if (top->objectName() == QLatin1String(CDiagnosticsWindow::kName) && top->isVisible())
            return top;
    }
    return nullptr;
}

QString Lines(QWidget* window) {
    return window->findChild<QPlainTextEdit*>(QLatin1String(CDiagnosticsWindow::kNameLines))
        ->toPlainText();
}

QString Status(QWidget* window) {
    return window->findChild<QLabel*>(QLatin1String(CDiagnosticsWindow::kNameStatus))->text();
}

// One diagnostic line as the station writes it.
void WriteLine(const std::string& text) {
    // Connecting before every line lets a test go on writing after the viewer has changed, as when
    // vesk ends and the window takes over.
    UtilsTraceConnect(TraceLink());
    UtilsTraceCommand(TraceLink(), 0x80000000u);
    UtilsTraceText(TraceLink(), text);
}

}  // namespace

// Exercises the component mostly through its COM interface. Tests that need an endpoint make a
// runtime folder of their own before they open the window, so that the endpoint's path lies in it.
class InfoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void aboutBoxShowsProgramAndVersion();
    void aboutBoxOkHasNoIcon();
    void shownProgramFile_data();
    void shownProgramFile();
    void diagnosticsWindowShowsLinesLive();
    void diagnosticsWindowStaysBoundedUnderAFlood();
    void diagnosticsWindowLeavesTheEndpointToARunningVesk();
    void closingTheWindowGivesTheEndpointUp();
};

void InfoTest::initTestCase() {
    InfoRegisterClass();
}

void InfoTest::cleanup() {
    // QTest calls this after a failed test too, so a window left open by an early return does not
    // reach the next one. The test's local objects, its runtime folder among them, are destroyed
    // by then.
    InfoCloseWindows();
}

void InfoTest::aboutBoxShowsProgramAndVersion() {
    ComPtr<IMorlecInfo> info = CreateInfo();
    QVERIFY(info);
    QString version;
    QString file;
    QSize picture;
    // The labels are read while the box is open and copied out, because ShowAbout returns only
    // after the box has ended. CModalAnswer then rejects it.
    CModalAnswer modal([&](QWidget* box) {
        version = box->findChild<QLabel*>(QLatin1String(CAboutBox::kNameVersion))->text();
        file = box->findChild<QLabel*>(QLatin1String(CAboutBox::kNameProgramFile))->text();
        picture = box->findChild<QLabel*>(QLatin1String(CAboutBox::kNamePicture))->pixmap().size();
        // A failing check in here leaves just the lambda; QTest still records the failure, and the
        // box is still rejected.
        QVERIFY(!SaveScreenshot(box, QStringLiteral("about")).isEmpty());
    });
    // Another picture than the program's icon, here its large icon.
    const std::string image =
        qEnvironmentVariable("MORLEC_SOURCE_DIR").toStdString() + "/app/resources/icon128-48.png";
    QCOMPARE(info->ShowAbout("/opt/morlec/bin/morlec.EXE", image), S_OK);
    QCOMPARE(picture, QSize(48, 48));
    QCOMPARE(modal.Seen(), QStringList{QLatin1String(CAboutBox::kName)});
    QVERIFY(version.contains(QStringLiteral("Version ") + QStringLiteral(MORLEC_TEST_VERSION)));
    // The ending is expected to stay because no file /opt/morlec/bin/morlec is assumed on the test
    // machine; shownProgramFile covers the case where the bare file exists.
    QCOMPARE(file, QStringLiteral("Programmdatei: /opt/morlec/bin/morlec.EXE"));
}

namespace {

// A style as the desktops have it that give the standard buttons of a button box an icon.
class CButtonIconsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // Just this one hint is forced; the rest comes from the base style, so the box otherwise
        // looks as usual.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

void InfoTest::aboutBoxOkHasNoIcon() {
    // The name is taken first, since setStyle deletes the previous style and takes ownership of
    // the new one.
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new CButtonIconsStyle(styleName));
    // Without this check the missing icon below would prove nothing, as the style in use might not
    // ask for icons at all.
    QVERIFY(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons));
    {
        CAboutBox about(QStringLiteral("/opt/morlec/bin/morlec.EXE"), QString());
        // Shown without exec(), so the test keeps control and needs no CModalAnswer.
        about.show();
        auto* ok = about.findChild<QPushButton*>(QLatin1String(CAboutBox::kNameOk));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // Like every other OK of the program: its text only.
        QVERIFY(ok->icon().isNull());
        QCOMPARE(about.findChildren<QPushButton*>().size(), 1);
        QVERIFY(!SaveScreenshot(&about, QStringLiteral("about-button-icons-style")).isEmpty());
        // The OK closes the box, by a click and as the button Enter presses.
        QTest::keyClick(&about, Qt::Key_Return);
        QVERIFY(!about.isVisible());
        // Accepted tells the OK from a rejected box, which would be invisible as well.
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
    QApplication::setStyle(styleName);
}

// The ending goes only when it is exactly ".EXE" and the bare file exists: morlec.EXE beside
// morlec shows as morlec, while morlec.exe stays even then.
void InfoTest::shownProgramFile_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("bareExists");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the program file without the ending exists") << "morlec.EXE" << true << "morlec";
    QTest::newRow("neither exists") << "morlec.EXE" << false << "morlec.EXE";
    QTest::newRow("other ending") << "morlec.exe" << true << "morlec.exe";
}

void InfoTest::shownProgramFile() {
    QFETCH(QString, given);
    QFETCH(bool, bareExists);
    QFETCH(QString, shown);
    TempFolder folder("morlec-info");
    const QString base = QString::fromStdString(folder.Path()) + QLatin1Char('/');
    // An empty file is enough, since only its existence matters; the temporary QFile closes it at
    // the end of the statement. The folder is new, so otherwise no such file is there.
    if (bareExists) QFile(base + QStringLiteral("morlec")).open(QIODevice::WriteOnly);
    QCOMPARE(CAboutBox::ShownProgramFile(base + given), base + shown);
}

void InfoTest::diagnosticsWindowShowsLinesLive() {
    RuntimeFolder runtime("morlec-info-run");
    ComPtr<IMorlecInfo> info = CreateInfo();
    QCOMPARE(info->ShowDiagnostics(""), S_OK);
    // The window has to live on without the reference that opened it.
    info.Reset();
    QWidget* window = DiagnosticsWindow();
    QVERIFY(window);
    QVERIFY(QFileInfo::exists(QString::fromStdString(IpcEndpointPath("Vesk"))));
    // A second request shows the same window.
    CreateInfo()->ShowDiagnostics("");
    QCOMPARE(DiagnosticsWindow(), window);

    // Lines come from this thread (the window's own) as from another.
    WriteLine("CWinCCInterface::Connect(): St\xF6rung 1\n");
    std::thread other([] { WriteLine("Morlec: zweite Zeile\r\n\tfortgesetzt\n"); });
    other.join();
    // The text may reach the window through the event loop, so it is waited for although the
    // writer has finished. It was written last, so the first line is expected to be there too.
    QTRY_VERIFY(Lines(window).contains(QStringLiteral("fortgesetzt")));
    const QStringList lines = Lines(window).split(u'\n');
    QVERIFY(lines.contains(QRegularExpression(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d CWinCCInterface::Connect\\(\\): St") +
        QString::fromUtf8("ö") + QStringLiteral("rung 1$"))));
    // The whole entry must match: the carriage return is gone, the tab is kept, and no time stands
    // before a continued line.
    QVERIFY(lines.contains(QStringLiteral("\tfortgesetzt")));
    QVERIFY(SaveScreenshot(window, QStringLiteral("diagnostics")).size() > 0);
}

// Writers on four threads send lines of nearly the largest frame, far more than the window
// keeps: the window holds no more
// than its bound, counts what it dropped, and answers while the lines pour in.
void InfoTest::diagnosticsWindowStaysBoundedUnderAFlood() {
    RuntimeFolder runtime("morlec-info-flood");
    ComPtr<IMorlecInfo> info = CreateInfo();
    QCOMPARE(info->ShowDiagnostics(""), S_OK);
    info.Reset();
    QWidget* window = DiagnosticsWindow();
    QVERIFY(window);

    constexpr int kWriters = 4;
    constexpr int kLinesEach = 120;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w] {
            const std::string line =
                "Flut " + std::to_string(w) + " " + std::string(60000, 'f') + "\n";
            for (int i = 0; i < kLinesEach; ++i) WriteLine(line);
        });
    }
    // The joins block the window's own thread, so the writers have to finish without any of its
    // events being handled.
    for (std::thread& writer : writers) writer.join();
    // Written after all writers have ended, this line marks the end of the flood when it appears.
    WriteLine("Morlec: nach der Flut\n");
    QTRY_VERIFY_WITH_TIMEOUT(Lines(window).contains(QStringLiteral("nach der Flut")), 20000);
    const QString text = Lines(window);
    QVERIFY(text.contains(QStringLiteral(" lines dropped")));
    // The second term leaves room for one line break per kept line, which the plain text contains
    // besides the characters.
    QVERIFY(static_cast<size_t>(text.size()) <=
            CDiagnosticsWindow::kMaxKeptChars + CDiagnosticsWindow::kMaxKeptLines);
    // Keeps the bound itself meaningful: 4 writers times 120 lines times 60000 letters are
    // 28,800,000 characters, and the window must hold less.
    QVERIFY(static_cast<size_t>(text.size()) < size_t{kWriters} * kLinesEach * 60000);
    QVERIFY(SaveScreenshot(window, QStringLiteral("diagnostics-flood")).size() > 0);
}

void InfoTest::diagnosticsWindowLeavesTheEndpointToARunningVesk() {
    RuntimeFolder runtime("morlec-info-run");
    ChildProcess vesk;
    QVERIFY(vesk.Start("vesk", {}));
    // vesk must be ready before the window opens, otherwise the window could take the endpoint
    // first.
    QVERIFY(vesk.WaitForReady());
    CreateInfo()->ShowDiagnostics("");
    QWidget* window = DiagnosticsWindow();
    QVERIFY(window);
    QVERIFY(Status(window).contains(QStringLiteral("Ein laufender Vesk")));
    QVERIFY(!qobject_cast<CDiagnosticsWindow*>(window)->IsServing());
    WriteLine("Morlec: an vesk\n");
    QVERIFY(vesk.WaitForOutput("Morlec: an vesk"));
    // Checked after vesk has printed the line, so its absence here is not just a matter of too
    // little time.
    QVERIFY(!Lines(window).contains(QStringLiteral("an vesk")));

    // Once the vesk has ended, the window takes the lines over.
    QCOMPARE(vesk.Terminate(), 0);
    // No second ShowDiagnostics is sent: the window must notice by itself that the endpoint is
    // free. The next line is written only after that, or it could find no viewer.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CDiagnosticsWindow*>(window)->IsServing(), 10000);
    QVERIFY(Status(window).contains(QStringLiteral("zeigt die Diagnosezeilen von Morlec")));
    WriteLine("Morlec: ans Fenster\n");
    QTRY_VERIFY(Lines(window).contains(QStringLiteral("ans Fenster")));
}

void InfoTest::closingTheWindowGivesTheEndpointUp() {
    RuntimeFolder runtime("morlec-info-run");
    CreateInfo()->ShowDiagnostics("");
    QWidget* window = DiagnosticsWindow();
    QVERIFY(window);
    const QString endpoint = QString::fromStdString(IpcEndpointPath("Vesk"));
    // Without this the later check for a missing endpoint would also pass for a window that never
    // served.
    QVERIFY(QFileInfo::exists(endpoint));
    window->close();
    QTRY_VERIFY(!DiagnosticsWindow());
    // Waited for separately, as the window can be hidden before its endpoint is removed.
    QTRY_VERIFY(!QFileInfo::exists(endpoint));
    // Lines written now find no viewer and are dropped.
    WriteLine("Morlec: verloren\n");
}

MORLEC_GUI_TEST_MAIN(InfoTest)
#include "info_test.moc"
