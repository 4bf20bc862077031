// The "Rufprotokoll" window: opened from the main window's menu and from the status line's
// sign, it marks the faults seen; a filter, "nur Probleme", a message's story and the CSV
// written and read back, over a store the test fills; keys, accessible names, the fit on the
// screen and screenshots in the desktop's language (German or English, by the run).

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "app/filedialog.h"
#include "app/morlecdlg.h"
#include "app/pagelogwindow.h"
#include "app/translations.h"
#include "platform/qttext/uitext.h"
#include "station/pagelogview.h"
#include "store/pagelogstory.h"
#include "store/stationstore.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowenvironment.h"
#include "tests/gui/windowscreenshots.h"
#include "tests/support/systemfiles.h"
#include "tests/support/tempfolder.h"

namespace {

// Makes one log row for the store. Message 4711 has its text in Latin-1 (\xF6 is the o umlaut),
// other numbers get "Meldung 815" and the like, and number 0 gives a row with neither text nor
// call id. The call id "SRV:" plus the number is what the rows of one message have in common.
PageLogEntry Row(PageStep step, int64_t number, int64_t at, const std::string& recipient = {}) {
    PageLogEntry row;
    row.step = step;
    row.at = at;
    row.project = "Linie1";
    row.messageNumber = number;
    row.text = number == 4711 ? "Pumpe P3 St\xF6rung"
               : number != 0  ? "Meldung " + std::to_string(number)
                              : std::string();
    row.recipient = recipient;
    row.callId = number != 0 ? "SRV:" + std::to_string(number) : std::string();
    return row;
}

// Tells the language by whether "Zeit" comes back translated, so it is right only after
// initTestCase has installed the translations.
bool English() {
    return UiText("Zeit") != QStringLiteral("Zeit");
}

// The text a cell displays. An index outside the model gives an empty string and no failure, so
// the tests check the row count before they compare cells.
QString Cell(QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

}  // namespace

// Each test starts with an empty store and ends with its windows destroyed. Most tests open the
// log window alone over m_store through OpenOverStore; menuAndStatusLineOpenItAndMarkTheFaultsSeen
// instead runs the whole main window in m_env, and m_window stays null there.
class PageLogWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuAndStatusLineOpenItAndMarkTheFaultsSeen();
    void aFilterSelectsItsRows();
    void faultsOnlyShowsTheProblems();
    void aMessagesStoryShowsWhoAcknowledged();
    void theCsvIsWrittenAndReadsBack();
    void keysAndAccessibleNames();
    void itFitsTheScreen();
    void screenshots();

private:
    // The window over the test's store, shown, its first page loaded.
    CPageLogWnd& OpenOverStore();
    void FillStore();
    QString Suffix() const;

    std::unique_ptr<CStationStore> m_store;
    CFileDialog m_fileDialog;
    std::unique_ptr<CPageLogWnd> m_window;
    std::unique_ptr<CWindowEnvironment> m_env;
};

// Runs once before all tests: the font must be set before a window measures its columns by it, and
// the translations before English() is asked.
void PageLogWindowTest::initTestCase() {
    ApplyTestFont();
    InstallTranslations(*QCoreApplication::instance());
}

void PageLogWindowTest::init() {
    QVERIFY(CStationStore::OpenMemory(m_store).usable);
}

// QtTest calls this after a failed test too. The window goes before the store its source was made
// from.
void PageLogWindowTest::cleanup() {
    m_window.reset();
    m_env.reset();
    m_store.reset();
}

// Language and font size go into the screenshot's name, so that runs with other settings do not
// overwrite each other's pictures.
QString PageLogWindowTest::Suffix() const {
    return (English() ? QStringLiteral("-en") : QStringLiteral("-de")) + TestFontSuffix();
}

// Writes 1009 rows: 1000 of other messages, seven that tell the story of 4711, and two faults (815
// and 816). The tests rely on these counts and on the order of the times, so a row added here
// changes what they expect.
void PageLogWindowTest::FillStore() {
    // Yesterday night: message 4711 came, Meier was paged and acknowledged, WinCC took the
    // acknowledgement, the message went. Around it other messages, two of them faults.
    const int64_t night = QDateTime::currentDateTime().addDays(-1).toMSecsSinceEpoch();
    std::vector<PageLogEntry> rows;
    // Fills more than one page. The numbers 100 to 119 each come 25 times; i = 23 gives message
    // 103, 23 seconds after the start, queued one millisecond after it came. The last of these
    // rows lies more than 50 minutes before 4711 comes.
    for (int i = 0; i < 500; ++i) {
        rows.push_back(Row(PageStep::kCame, 100 + i % 20, night - 3600000 + i * 1000, "Schulz"));
        rows.push_back(
            Row(PageStep::kQueued, 100 + i % 20, night - 3600000 + i * 1000 + 1, "Schulz"));
    }
    rows.push_back(Row(PageStep::kCame, 4711, night, "Meier"));
    rows.push_back(Row(PageStep::kQueued, 4711, night + 5, "Meier"));
    rows.push_back(Row(PageStep::kSent, 4711, night + 40, "Meier"));
    PageLogEntry noRecipient = Row(PageStep::kNotForwarded, 815, night + 1000);
    noRecipient.reason = NotForwardedReason::kNoRecipient;
    rows.push_back(noRecipient);
    // The call was signed under message number 0, so only the call id, set by hand, ties this row
    // to 4711. A filter for the number or the text therefore finds six rows, while the story has
    // seven.
    PageLogEntry signedRow = Row(PageStep::kCallSigned, 0, night + 120000, "Meier");
    signedRow.callId = "SRV:4711";
    rows.push_back(signedRow);
    rows.push_back(Row(PageStep::kAckDone, 4711, night + 120100, "Meier"));
    rows.push_back(Row(PageStep::kAcknowledged, 4711, night + 120200));
    PageLogEntry refused = Row(PageStep::kRefused, 816, night + 130000, "Wagner");
    refused.detail = "unknown target";
    rows.push_back(refused);
    // Ten minutes after it came, the latest time of all: this is row 0 of an unfiltered list, on
    // which the story tests count.
    rows.push_back(Row(PageStep::kGone, 4711, night + 600000));
    // A failure here returns from FillStore only; the test is marked as failed, but its caller
    // goes on.
    QVERIFY(m_store->Write(rows).ok);
}

CPageLogWnd& PageLogWindowTest::OpenOverStore() {
    FillStore();
    m_window = std::make_unique<CPageLogWnd>(std::make_unique<CPageLogPagedSource>(*m_store),
                                             TestSystemFiles(), m_fileDialog);
    m_window->show();
    // QTRY_VERIFY returns without a value when it fails, which does not compile in a function that
    // returns a reference. The lambda takes that return, so after a timeout the window is still
    // handed back and the test goes on, marked as failed.
    [&] { QTRY_VERIFY(m_window->Model().IsLoaded()); }();
    return *m_window;
}

void PageLogWindowTest::menuAndStatusLineOpenItAndMarkTheFaultsSeen() {
    m_env = std::make_unique<CWindowEnvironment>();
    QVERIFY(m_env->Valid());
    // Message 1 runs in the project but is in no catalogue of the station: not forwarded, a
    // fault that the status line counts.
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n");
    // The settings have to be written before this, as the window is to start with the project in
    // them.
    CMorlecDlg& window = m_env->Open();
    window.show();
    m_env->RunProject();
    m_env->Tick();
    m_env->Tick();
    m_env->Engine().Raise(1);
    auto* status = FindControl<QLineEdit>(&window, kIdcStatus);
    const QString named =
        English() ? QStringLiteral("see the page log") : QStringLiteral("siehe Rufprotokoll");
    // The comma expression is evaluated anew on every try, so each one also ticks the supervision;
    // waiting alone would not move it on.
    QTRY_VERIFY_WITH_TIMEOUT((m_env->Tick(), status->text().contains(named)), 10000);
    auto* link = status->findChild<QAction*>(QLatin1String(CMorlecDlg::kNamePageLogLink));
    QVERIFY(link);
    QVERIFY(link->isVisible());
    QVERIFY(!link->text().isEmpty());
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("window-main-faults") + Suffix()).isEmpty());

    // The sign opens the window; the faults are seen.
    link->trigger();
    // Read at once after the trigger, without waiting: the action has to create and show the
    // window before it returns.
    CPageLogWnd* log = window.PageLogWindow();
    QVERIFY(log);
    QVERIFY(log->isVisible());
    QVERIFY(!status->text().contains(named));
    QVERIFY(!link->isVisible());
    // One more tick, to see that the supervision does not bring the seen fault back into the
    // status line.
    m_env->Tick();
    QVERIFY(!status->text().contains(named));
    // The row of the fault is there, newest first.
    auto* list = log->findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    QTRY_VERIFY(list->model()->rowCount() > 0);
    const QString notInCatalogue = English()
                                       ? QStringLiteral("not forwarded - not in the catalogue")
                                       : QStringLiteral("nicht weitergeleitet - nicht im Katalog");
    // The row is looked for in the whole list, as its position depends on what else the station
    // has logged by then.
    bool found = false;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        found = found || Cell(list, row, 4) == notInCatalogue;
    QVERIFY(found);
    log->close();
    // The main window forgets the log window some time after the close, hence the wait. From here
    // on log must not be used; the tests below ask for the window again.
    QTRY_VERIFY(!window.PageLogWindow());

    // The menu's command, also in the tray's menu, opens it again.
    QAction* command =
        window.CommandMenu()->findChild<QAction*>(QLatin1String(CMorlecDlg::kNameCommandPageLog));
    QVERIFY(command);
    QCOMPARE(command->text(),
             English() ? QStringLiteral("&Page log...") : QStringLiteral("&Rufprotokoll..."));
    // Compares pointers: both menus have to hold the same action, not two with the same text.
    QVERIFY(window.TrayMenu()->actions().contains(command));
    command->trigger();
    QVERIFY(window.PageLogWindow());
    QVERIFY(window.PageLogWindow()->isVisible());
}

void PageLogWindowTest::aFilterSelectsItsRows() {
    CPageLogWnd& window = OpenOverStore();
    auto* list = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    auto* story = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameStory));
    // The testers check the model again on each change it signals and report a breach as a test
    // failure. As locals they are gone before cleanup destroys the window and its models.
    QAbstractItemModelTester listTester(list->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester storyTester(story->model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The tester has asked for more (fetchMore), which the rows held ahead answered.
    QVERIFY(list->model()->rowCount() > CPageLogView::kPageRows);
    auto* message = window.findChild<QLineEdit*>(QLatin1String(CPageLogWnd::kNameMessage));
    message->setFocus();
    QTest::keyClicks(message, QStringLiteral("4711"));
    QTest::keyClick(message, Qt::Key_Return);
    // Return applies the filter at once. Six of the seven rows of 4711 match, as the signed call
    // has number 0.
    QTRY_COMPARE(list->model()->rowCount(), 6);
    for (int row = 0; row < 6; ++row) QCOMPARE(Cell(list, row, 1), QStringLiteral("4711"));
    // Newest first: it went, last.
    QCOMPARE(Cell(list, 0, 3), English() ? QStringLiteral("went") : QStringLiteral("ging"));
    // A part of the text, as typed, after the typing has paused.
    message->clear();
    QTest::keyClicks(message, QStringLiteral("P3 St"));
    QTRY_COMPARE(list->model()->rowCount(), 6);
    // Row 5 is the oldest of the six, the coming. The Latin-1 byte of the store has to arrive as
    // the proper umlaut.
    QCOMPARE(Cell(list, 5, 2), QStringLiteral("Pumpe P3 St\u00F6rung"));
    // Its story, the list still filtered.
    list->setCurrentIndex(list->model()->index(0, 0));
    window.findChild<QAbstractButton*>(QLatin1String(CPageLogWnd::kNameShowStory))->click();
    // The six rows and the signed call, which the filter of the list leaves out but the story does
    // not.
    QTRY_COMPARE(story->model()->rowCount(), 7);
    // The time range: before two days ago there is nothing.
    message->clear();
    QTest::keyClick(message, Qt::Key_Return);
    // At least a page, not exactly one: the model tester may fetch more at any reset.
    QTRY_VERIFY(list->model()->rowCount() >= CPageLogView::kPageRows);
    auto* to = window.findChild<QCheckBox*>(QLatin1String(CPageLogWnd::kNameTo));
    auto* toTime = window.findChild<QDateTimeEdit*>(QLatin1String(CPageLogWnd::kNameToTime));
    // The time is set before the box is ticked, so the limit has its value when it begins to
    // apply. The oldest row is about 25 hours old, so a limit of 48 hours ago leaves none.
    toTime->setDateTime(QDateTime::currentDateTime().addDays(-2));
    to->setChecked(true);
    QTRY_VERIFY(window.Model().IsLoaded());
    QCOMPARE(list->model()->rowCount(), 0);
}

void PageLogWindowTest::faultsOnlyShowsTheProblems() {
    CPageLogWnd& window = OpenOverStore();
    auto* list = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    auto* faults = window.findChild<QCheckBox*>(QLatin1String(CPageLogWnd::kNameFaultsOnly));
    faults->setChecked(true);
    // Messages 815 and 816, out of 1009 rows.
    QTRY_COMPARE(list->model()->rowCount(), 2);
    // The refusal, at 130 seconds, is newer than the missing recipient, at one second, and so
    // stands first. The detail is shown as it was stored, in both languages.
    QCOMPARE(Cell(list, 0, 4), English() ? QStringLiteral("refused by Tavrix: unknown target")
                                         : QStringLiteral("von Tavrix abgewiesen: unknown target"));
    QCOMPARE(Cell(list, 1, 4), English()
                                   ? QStringLiteral("not forwarded - no recipient")
                                   : QStringLiteral("nicht weitergeleitet - kein Empf\u00E4nger"));
    // A fault carries a sign, not colour alone.
    QVERIFY(!list->model()->index(0, 4).data(Qt::DecorationRole).isNull());
    faults->setChecked(false);
    // Exactly one page comes back, since no model tester asks for more here.
    QTRY_COMPARE(list->model()->rowCount(), CPageLogView::kPageRows);
}

void PageLogWindowTest::aMessagesStoryShowsWhoAcknowledged() {
    CPageLogWnd& window = OpenOverStore();
    auto* list = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    auto* story = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameStory));
    // The newest row, the message's going; Enter in the list tells its story.
    QTRY_VERIFY(window.isActiveWindow() || ShowActive(&window));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QVERIFY(PressKey(Qt::Key_Return));
    QTRY_COMPARE(story->model()->rowCount(), 7);
    // The event of each step, oldest first. Queued, sent and the acknowledgement done in WinCC
    // (rows 1, 2 and 4) are no events of the message itself and leave the column empty.
    const QStringList events =
        English() ? QStringList{"came", "", "", "CallSigned", "", "acknowledged", "went"}
                  : QStringList{"kam", "",          "",    QStringLiteral("R\u00FCckmeldung"),
                                "",    "quittiert", "ging"};
    for (int row = 0; row < 7; ++row) QCOMPARE(Cell(story, row, 3), events[row]);
    // Row 3 is the signed call: column 7 names the person who acknowledged.
    QCOMPARE(Cell(story, 3, 7), QStringLiteral("Meier"));
    QCOMPARE(Cell(story, 4, 8), English() ? QStringLiteral("acknowledged in WinCC")
                                          : QStringLiteral("in WinCC quittiert"));
    QCOMPARE(Cell(story, 1, 5), QStringLiteral("Meier"));
    // Oldest first, with the times.
    QVERIFY(Cell(story, 0, 0) < Cell(story, 6, 0));
}

void PageLogWindowTest::theCsvIsWrittenAndReadsBack() {
    CPageLogWnd& window = OpenOverStore();
    auto* message = window.findChild<QLineEdit*>(QLatin1String(CPageLogWnd::kNameMessage));
    message->setText(QStringLiteral("4711"));
    QTest::keyClick(message, Qt::Key_Return);
    auto* list = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    QTRY_COMPARE(list->model()->rowCount(), 6);
    TempFolder folder("morlec-pagelog-gui");
    const QString path = QString::fromStdString(folder.File("rufe.csv"));
    // The name has to be set before the click, because the export asks the dialog object the
    // window was given and gets its answer from there.
    m_fileDialog.SetNextFileName(path);
    window.findChild<QAbstractButton*>(QLatin1String(CPageLogWnd::kNameExport))->click();
    QCOMPARE(m_fileDialog.LastRequest()->objectName, QLatin1String(CPageLogWnd::kNameExportDialog));
    // Opened as binary, so that the byte order mark and the \r\n are compared just as they were
    // written.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const QByteArray text = QByteArray::fromStdString(bytes.str());
    QVERIFY(text.startsWith("\xEF\xBB\xBF"));
    // mid(3) drops the three bytes of the byte order mark. The empty part after the last line
    // break is skipped, which leaves the heading and six rows: seven lines.
    const QStringList lines =
        QString::fromUtf8(text.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    const QString separator = English() ? QStringLiteral(",") : QStringLiteral(";");
    // Plain splitting is enough only while no field holds the separator itself; the count of nine
    // would show it.
    const QStringList heading = lines[0].split(separator);
    QCOMPARE(heading.size(), 9);
    QCOMPARE(heading[0], English() ? QStringLiteral("\"Time\"") : QStringLiteral("\"Zeit\""));
    // The rows as the list shows them: newest first, each field quoted.
    for (int row = 0; row < 6; ++row) {
        const QStringList fields = lines[row + 1].split(separator);
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields[0], QLatin1Char('"') + Cell(list, row, 0) + QLatin1Char('"'));
        QCOMPARE(fields[2], QStringLiteral("\"Pumpe P3 St\u00F6rung\""));
        QCOMPARE(fields[3], QLatin1Char('"') + Cell(list, row, 3) + QLatin1Char('"'));
    }
}

void PageLogWindowTest::keysAndAccessibleNames() {
    CPageLogWnd& window = OpenOverStore();
    QVERIFY(ShowActive(&window));
    QVERIFY2(SharedMnemonics(&window).isEmpty(), qPrintable(SharedMnemonics(&window).join("; ")));
    // Every control has a name for a screen reader.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // A focus policy of 0 is Qt::NoFocus: the keyboard cannot reach such a widget. Those
        // without an object name are left out as well.
        if (!control->focusPolicy() || control->objectName().isEmpty()) continue;
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
            qobject_cast<QTableView*>(control)) {
            // A date and time field has a line edit of its own inside; only line edits placed
            // directly in the window need a name here.
            if (qobject_cast<QLineEdit*>(control) && control->parent() != &window) continue;
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
    }
    // Tab goes from the filters to the list, the story and the buttons.
    auto* from = window.findChild<QWidget*>(QLatin1String(CPageLogWnd::kNameFrom));
    // Follows the focus chain from the first filter and gives the names in the order met. The list
    // passed in only says which controls count, so the checks below compare positions, not the
    // whole order.
    const QStringList order = TabOrder(
        from, {CPageLogWnd::kNameFrom, CPageLogWnd::kNameFromTime, CPageLogWnd::kNameTo,
               CPageLogWnd::kNameToTime, CPageLogWnd::kNameFaultsOnly, CPageLogWnd::kNameMessage,
               CPageLogWnd::kNameList, CPageLogWnd::kNameStory, CPageLogWnd::kNameShowStory,
               CPageLogWnd::kNameClose, CPageLogWnd::kNameExport});
    QCOMPARE(order.indexOf(CPageLogWnd::kNameList), order.indexOf(CPageLogWnd::kNameMessage) + 1);
    QCOMPARE(order.indexOf(CPageLogWnd::kNameStory), order.indexOf(CPageLogWnd::kNameList) + 1);
    QVERIFY(order.indexOf(CPageLogWnd::kNameClose) > order.indexOf(CPageLogWnd::kNameStory));
    // The mnemonic of the message field takes the focus there; Escape closes the window.
    QTest::keyClick(&window, English() ? Qt::Key_M : Qt::Key_M, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(CPageLogWnd::kNameMessage));
    QVERIFY(PressKey(Qt::Key_Escape));
    QTRY_VERIFY(!window.isVisible());
}

void PageLogWindowTest::itFitsTheScreen() {
    CPageLogWnd& window = OpenOverStore();
    const QRect screen = window.screen()->availableGeometry();
    // The frame counts the title bar and borders too, and the available area leaves out panels and
    // task bars.
    QVERIFY2(window.frameGeometry().width() <= screen.width() &&
                 window.frameGeometry().height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    QVERIFY(window.minimumSizeHint().width() <= screen.width());
    // The columns follow the font: the time column holds a time whole.
    auto* list = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    const QFontMetrics metrics(list->font());
    // Measured with a time from the store in the list's own font, so the check also holds for a
    // large test font.
    QVERIFY(list->columnWidth(0) >= metrics.horizontalAdvance(Cell(list, 0, 0)));
}

void PageLogWindowTest::screenshots() {
    CPageLogWnd& window = OpenOverStore();
    auto* list = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameList));
    auto* story = window.findChild<QTableView*>(QLatin1String(CPageLogWnd::kNameStory));
    list->setCurrentIndex(list->model()->index(0, 0));
    // Asks the model directly, with no key press, so the picture does not depend on the window
    // being active.
    window.Model().AskStory(0);
    QTRY_COMPARE(story->model()->rowCount(), 7);
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("window-pagelog") + Suffix()).isEmpty());
    auto* faults = window.findChild<QCheckBox*>(QLatin1String(CPageLogWnd::kNameFaultsOnly));
    faults->setChecked(true);
    // Waits for the filtered rows, or the picture would still show the full list.
    QTRY_COMPARE(list->model()->rowCount(), 2);
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("window-pagelog-faults") + Suffix()).isEmpty());
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included at
// the end.
MORLEC_GUI_TEST_MAIN(PageLogWindowTest)
#include "pagelogwindow_test.moc"
