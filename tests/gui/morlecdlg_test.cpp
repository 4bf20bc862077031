// The main window's Qt face: its controls reach the station, it is laid out from template
// 102, its keys and commands, its close button, and how it looks in its states.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "app/morlecdlg.h"
#include "dialogs/testpagedlg.h"
#include "dialogs/dialogunits.h"
#include "pager/outbox.h"
#include "platform/info/aboutbox.h"
#include "platform/info/diagnosticswindow.h"
#include "platform/fs/memoryfs.h"
#include "station/autostart.h"
#include "station/stationtexts.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowenvironment.h"
#include "tests/support/tempfolder.h"

namespace {

// How an operator changes a control in a row of the wiring table.
enum class Act { kClick, kType, kDown };

// The text is read byte by byte as Latin-1, so "\xFC" becomes the letter ü. A QString made
// straight from the char pointer would read the bytes as UTF-8, where a lone 0xFC is invalid.
QString Latin1(const char* text) {
    return QString::fromLatin1(text);
}

// Types the text key by key, letters beyond ASCII included.
void TypeText(QWidget* widget, const QString& text) {
    // The key code comes from the upper-case character, as Qt's codes for letters equal the
    // capitals: 'a' is sent as 0x41, Qt::Key_A. The case and any letter beyond ASCII travel in the
    // event's text.
    for (const QChar ch : text) {
        // Line edits insert the event's text and not its key code, so the text must go with each
        // event or nothing sensible would be typed.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
    }
}

}  // namespace

// Lets an Act travel through a QVariant, which is how QFETCH and addColumn store a table's cells.
// The macro has to stand at global scope, so it follows the closed namespace and uses the enum
// from there.
Q_DECLARE_METATYPE(Act)

class MorlecDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for a table test
    // around each row. Every row therefore starts with an environment of its own and sees no
    // settings left by the row before.
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the slot of the same name without the
    // ending. Qt Test finds the pair by name, so both must be renamed together; the test then runs
    // once for each row.
    void operatorChangesWriteTheirKeys_data();
    void operatorChangesWriteTheirKeys();
    void settingControlsFromTheStationWritesNothing();
    void editsRefuseCharactersBeyondLatin1_data();
    void editsRefuseCharactersBeyondLatin1();
    void projectFileDialogAsksForAProjectFile();
    void chosenProjectFileIsApplied();
    void projectPathBeyondLatin1IsRefused();
    void priorityBoxFollowsTheProject_data();
    void priorityBoxFollowsTheProject();
    void buttonsWithoutKeysReachTheStation();

    void windowSizeAndControlsFollowTheTemplate();
    void windowHasFixedSizeAndNoMaximiseButton();
    void textsAsInTheTemplate();
    void labelsLeadToTheirControls_data();
    void labelsLeadToTheirControls();
    void tabOrderFollowsTheLayout();
    void altKeysWithoutMnemonicTypeNothing_data();
    void altKeysWithoutMnemonicTypeNothing();

    void enterAndEscapeDoNothing_data();
    void enterAndEscapeDoNothing();
    void contextMenuOffersTheCommands();
    void testPageCommandSendsThroughTheOutbox();
    void aboutCommandShowsTheAboutBox();
    void startAtLoginWritesAndRemovesTheEntry();
    void endCommandEndsTheLoop();
    void closeFollowsOnCloseAction_data();
    void closeFollowsOnCloseAction();
    void anotherStartShowsTheWindowAgain();
    void shutdownFromTheLinkThreadEndsOnTheWindowThread();
    void debugStartsWithTheDiagnosticsWindow();

    void withoutTavrixServer();
    void connectedAsMaster();
    void connectedAsStandby();
    void projectRunByAnotherInstance();
    void tavrixAwayWhilePagesWait();
    void settingRefusedOnAFullDiskStaysMarked();

private:
    // Opens the window with the project configured and shows it.
    CMorlecDlg& OpenShown(const std::string& extraSettings = "");
    // Gives the bitmap number the lamp's label carries in its "bitmap" property. It tells which
    // state the window chose, while LampShows() checks that the matching picture is really drawn.
    int Lamp() const;
    bool LampShows(int bitmap) const;

    // Owns the environment and, through it, the window the tests work on. References returned by
    // OpenShown() are valid until this is reset, which is in cleanup() or, in the full-disk test,
    // at the end of the test itself.
    std::unique_ptr<CWindowEnvironment> m_env;
};

void MorlecDlgTest::init() {
    // A fresh environment for each row; it exists before the test body, so a body can still
    // prepare the runtime, the pager server or the settings before it opens the window.
    m_env = std::make_unique<CWindowEnvironment>();
    QVERIFY(m_env->Valid());
}

void MorlecDlgTest::cleanup() {
    // Resetting an empty pointer does nothing, which settingRefusedOnAFullDiskStaysMarked() relies
    // on: it has already dropped the environment when this runs.
    m_env.reset();
}

// Whatever the window should find at its start has to be set before this call. The extra settings
// are appended as they are after the Project line, so each line passed in must end with "\r\n"
// itself.
CMorlecDlg& MorlecDlgTest::OpenShown(const std::string& extraSettings) {
    // Written before Open(), so that the window reads these values as it starts and not as a later
    // change.
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n" + extraSettings);
    CMorlecDlg& window = m_env->Open();
    window.show();
    // Activation is only a request to the window system and may take effect later. Tests that
    // depend on focus or on shortcuts therefore wait with qWaitForWindowActive() after this method
    // returns.
    window.activateWindow();
    return window;
}

int MorlecDlgTest::Lamp() const {
    // A label without the property would give 0 here, since toInt() of an invalid variant is 0.
    return FindControl<QLabel>(&m_env->Window(), kIdcLamp)->property("bitmap").toInt();
}

bool MorlecDlgTest::LampShows(int bitmap) const {
    // Both as the screen holds them, so that only the pictures' pixels are compared.
    const QImage shown = FindControl<QLabel>(&m_env->Window(), kIdcLamp)
                             ->pixmap()
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The picture's resource name is built from the same number that Lamp() returns, so the bitmap
    // constants and the names of the resource files have to stay in step.
    const QImage expected = QPixmap(QStringLiteral(":/morlec/lamp%1.png").arg(bitmap))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Two null images compare equal in Qt. Without the first condition, a missing resource
    // together with an empty lamp would count as a match.
    return !expected.isNull() && shown == expected;
}

// ---- Wiring ------------------------------------------------------------------------------

void MorlecDlgTest::operatorChangesWriteTheirKeys_data() {
    // The cells of the rows below are streamed in the order of these columns and must have exactly
    // their types; Qt Test stops the run on a mismatch. "times" matters for the Down rows alone.
    QTest::addColumn<Act>("act");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // No row sets its key beforehand, so the expected value also fixes the default: one click that
    // writes "0" means the box was ticked at the start, and one that writes "1" means it was
    // clear.
    QTest::newRow("check box 1001 cleared")
        << Act::kClick << kIdcSendAllMessages << QString() << 1 << "SendAllMessages"
        << "0";
    QTest::newRow("check box 1005 ticked")
        << Act::kClick << kIdcTerminateOnShutdown << QString() << 1 << "TerminateOnShutdown"
        << "1";
    QTest::newRow("check box 1007 ticked")
        << Act::kClick << kIdcExitTavrixOnClose << QString() << 1 << "ExitTavrixOnClose"
        << "1";
    QTest::newRow("check box 1009 cleared")
        << Act::kClick << kIdcSignTavrixToCC << QString() << 1 << "SignTavrixToCC"
        << "0";
    QTest::newRow("check box 1010 cleared")
        << Act::kClick << kIdcUseMessagePriority << QString() << 1 << "UseMessagePriority"
        << "0";
    // Blanks around the text are typed but not stored: "  Alarm " is written as "Alarm". The end
    // of the test checks that the field itself still shows the blanks.
    QTest::newRow("edit 1011 typed, trimmed")
        << Act::kType << kIdcTxtComming << "  Alarm " << 1 << "TxtComming"
        << "Alarm";
    // Covers a letter beyond ASCII but inside Latin-1: it has to come through the key event, the
    // field and the settings unchanged.
    QTest::newRow("edit 1016 typed") << Act::kType << kIdcTxtSigned << Latin1("Quittiert \xFC") << 1
                                     << "TxtSigned" << Latin1("Quittiert \xFC");
    QTest::newRow("edit 1013 typed") << Act::kType << kIdcTxtGoing << "Weg" << 1 << "TxtGoing"
                                     << "Weg";
    // The list starts at item 0, "nein", so two presses of Down go 0, 1, 2, and the item's index
    // is what is written.
    QTest::newRow("list 1018 moved down twice")
        << Act::kDown << kIdcHandleSigning << QString() << 2 << "HandleSigning"
        << "2";
    QTest::newRow("list 1017 moved down")
        << Act::kDown << kIdcHandleGoing << QString() << 1 << "HandleGoing"
        << "1";
    QTest::newRow("list 1023 moved down twice")
        << Act::kDown << kIdcOnCloseAction << QString() << 2 << "OnCloseAction"
        << "2";
    // A name that is not among the server's recipients is taken too, as the combo box is editable;
    // the leading blank is trimmed for the key.
    QTest::newRow("combo 1027 typed")
        << Act::kType << kIdcDefaultTarget << " Notdienst" << 1 << "DefaultTarget"
        << "Notdienst";
    // With no default recipient in the settings no item is current, so one Down reaches the first
    // of the sorted recipients, "Bereitschaft". The key gets the item's text and not its index.
    QTest::newRow("combo 1027 item picked")
        << Act::kDown << kIdcDefaultTarget << QString() << 1 << "DefaultTarget"
        << "Bereitschaft";
    // The import button has no value of its own; its effect is seen in the text block key, which
    // it sets to the first entry of that list.
    QTest::newRow("button 1031 imports")
        << Act::kClick << kIdcImport << QString() << 1 << "TextBlock"
        << "<automatisch>";
}

// Runs one row: gives the control the focus, acts on it as an operator would, then reads the key
// from the settings. The act goes through real input events, so the signal wiring between control
// and station is part of what is tested.
void MorlecDlgTest::operatorChangesWriteTheirKeys() {
    QFETCH(Act, act);
    QFETCH(int, id);
    QFETCH(QString, input);
    QFETCH(int, times);
    QFETCH(QString, key);
    QFETCH(QString, value);

    CMorlecDlg& window = OpenShown();
    // Created before the input, so that a modal dialog opened by the change would be listed in
    // Seen() and fail the test below.
    CModalAnswer modal;
    QWidget* control = FindControl(&window, id);
    QVERIFY(control);
    // A disabled control would swallow the input, and the row would then fail with a misleading
    // "missing key"; this check names the real cause first.
    QVERIFY(control->isEnabled());
    control->setFocus();
    switch (act) {
        case Act::kClick:
            // On the box or the button's face, where the operator clicks.
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
            break;
        case Act::kType:
            TypeText(control, input);
            break;
        case Act::kDown:
            for (int i = 0; i < times; ++i) QTest::keyClick(control, Qt::Key_Down);
            break;
    }
    const auto keys = m_env->SettingsKeys();
    // An absent key is turned into "<missing>", so that a failure tells a key that was not written
    // from one written empty. The count() comes first because at() throws for an absent key.
    QCOMPARE(QString::fromLatin1(keys.count(key.toStdString()) ? keys.at(key.toStdString()).c_str()
                                                               : "<missing>"),
             value);
    QVERIFY2(modal.Seen().isEmpty(), qPrintable(modal.Seen().join(u',')));
    // A typed field keeps what was typed, blanks included.
    if (act == Act::kType) {
        // Of the typed rows three are line edits and one is an editable combo box, whose text sits
        // in its inner line edit.
        auto* edit = qobject_cast<QLineEdit*>(control);
        if (!edit) edit = qobject_cast<QComboBox*>(control)->lineEdit();
        QCOMPARE(edit->text(), input);
    }
}

// The station sets controls through the same window that reports the operator's changes. If those
// setters were taken for operator input, each value shown would be written back, so the settings
// must stay exactly as they were.
void MorlecDlgTest::settingControlsFromTheStationWritesNothing() {
    CMorlecDlg& window = OpenShown();
    const auto before = m_env->SettingsKeys();
    window.SetText(kIdcTxtComming, "Kommt");
    window.SetText(kIdcDefaultTarget, "Meier");
    window.SetCheck(kIdcSendAllMessages, false);
    window.SetSelection(kIdcHandleGoing, 2);
    // Recipients are sorted, so index 1 is "Meier", the same name as set as text above; both ways
    // of setting the combo box are covered.
    window.SetSelection(kIdcDefaultTarget, 1);
    // Gives posted events a chance to run before the comparison, so that a write made late by a
    // queued call would be noticed too.
    QCoreApplication::processEvents();
    QCOMPARE(m_env->SettingsKeys(), before);
    QCOMPARE(window.GetText(kIdcTxtComming), std::string("Kommt"));
    QCOMPARE(window.GetSelection(kIdcHandleGoing), 2);
    // An index beyond the items selects nothing.
    window.SetSelection(kIdcHandleGoing, 7);
    // The list has three items, 0 to 2, so 7 is out of range. The former selection 2 is dropped
    // and -1 is reported, instead of the old item staying selected.
    QCOMPARE(window.GetSelection(kIdcHandleGoing), -1);
}

void MorlecDlgTest::editsRefuseCharactersBeyondLatin1_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("key");  // empty: typing writes no key
    QTest::addColumn<QString>("value");
    QTest::newRow("edit 1011") << kIdcTxtComming << "TxtComming"
                               << "Alarm";
    QTest::newRow("edit 1016") << kIdcTxtSigned << "TxtSigned"
                               << "Alarm";
    QTest::newRow("edit 1013") << kIdcTxtGoing << "TxtGoing"
                               << "Alarm";
    QTest::newRow("combo 1027") << kIdcDefaultTarget << "DefaultTarget"
                                << "Alarm";
    // The empty key makes the test skip the settings check for this box, as typing into it writes
    // none; the field's text is still checked.
    QTest::newRow("combo 1033") << kIdcTextBlock << ""
                                << "";
}

void MorlecDlgTest::editsRefuseCharactersBeyondLatin1() {
    QFETCH(int, id);
    QFETCH(QString, key);
    QFETCH(QString, value);
    CMorlecDlg& window = OpenShown();
    QWidget* control = FindControl(&window, id);
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit) edit = qobject_cast<QComboBox*>(control)->lineEdit();
    // The field starts empty, so that the text compared below is exactly what was typed and holds
    // nothing of an earlier value.
    edit->clear();
    control->setFocus();
    // The euro sign lies beyond Latin-1; the letters around it are taken. QTest::keyClicks
    // takes Latin-1 only, so the keys carry their text themselves.
    TypeText(control, QString::fromUtf8("\u20AC Alarm \u20AC"));
    // The two euro signs are dropped one by one while the rest of the typing goes on: seven
    // characters of the nine remain, with both blanks.
    QCOMPARE(edit->text(), QStringLiteral(" Alarm "));
    // Nor does a text pasted at once get in.
    edit->insert(QString::fromUtf8("\u20AC"));
    QCOMPARE(edit->text(), QStringLiteral(" Alarm "));
    QCOMPARE(window.GetText(id), std::string(" Alarm "));
    // One picture is enough, so it is taken in the first row alone; the other rows would overwrite
    // it with nearly the same window.
    if (id == kIdcTxtComming)
        QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-latin1-only")).isEmpty());
    // The field holds " Alarm " with its blanks and the key holds "Alarm" without them. An absent
    // key reads as empty through operator[] and so fails the comparison.
    if (!key.isEmpty())
        QCOMPARE(QString::fromStdString(m_env->SettingsKeys()[key.toStdString()]), value);
}

void MorlecDlgTest::projectFileDialogAsksForAProjectFile() {
    // The real dialog, as the operator meets it: its caption, filters and modes. It is
    // cancelled without a file being chosen in it, so its file model, which loads the folder
    // on threads of its own, decides nothing here.
    CMorlecDlg& window = OpenShown();
    const auto before = m_env->SettingsKeys();
    // What the callback reads is copied into these variables, because the dialog exists during the
    // click alone. The checks are made after the click has returned.
    QString caption;
    QStringList filters;
    QString suffix;
    bool opensAnExistingFile = false;
    CModalAnswer modal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        // The callback is given whatever modal widget appears. Another kind of dialog leaves the
        // variables empty and shows up by its name in Seen().
        if (!dialog) return;
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        opensAnExistingFile = dialog->acceptMode() == QFileDialog::AcceptOpen &&
                              dialog->fileMode() == QFileDialog::ExistingFile;
    });
    // The click comes back once the modal dialog has been closed, so the callback above has run
    // before the next line.
    QTest::mouseClick(FindControl(&window, kIdcChooseProject), Qt::LeftButton);
    // Comparing the whole list also shows that just one dialog appeared and that cancelling it
    // brought up no message.
    QCOMPARE(modal.Seen(), QStringList{QLatin1String(CMorlecDlg::kNameProjectFileDialog)});
    QCOMPARE(caption, QString::fromUtf8("Projektdatei öffnen"));
    QCOMPARE(filters, QStringList({QStringLiteral("WinCC-Projektdateien (*.MCP)"),
                                   QStringLiteral("Alle Dateien (*)")}));
    QCOMPARE(suffix, QStringLiteral("MCP"));
    QVERIFY(opensAnExistingFile);
    // Cancelled: nothing written, the project as it was.
    QCOMPARE(m_env->SettingsKeys(), before);
    // The title is built from the project file's name without folder and extension; an unchanged
    // "Linie1" shows that the cancel did not touch the project.
    QCOMPARE(window.windowTitle(), QStringLiteral("Morlec - Linie1"));
}

// Covers what follows a choice: the answer is handed in by name, the click runs the window's
// normal path, and the project has to arrive in the settings, the project field and the title
// alike.
void MorlecDlgTest::chosenProjectFileIsApplied() {
    const std::string file = m_env->Folder() + "/Linie2.MCP";
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The file has to exist before its name is handed to the window.
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
    CMorlecDlg& window = OpenShown();
    // The name must be set before the click, which then takes it as the dialog's answer. The empty
    // Seen() below confirms that no dialog came up on the screen.
    window.FileDialog().SetNextFileName(QString::fromStdString(file));
    CModalAnswer modal;
    QTest::mouseClick(FindControl(&window, kIdcChooseProject), Qt::LeftButton);
    QVERIFY2(modal.Seen().isEmpty(), qPrintable(modal.Seen().join(u',')));
    // The request is empty until the window has asked for a file, so it must be checked before its
    // fields are read. It keeps what the window asked for, which lets the filters be compared
    // without a dialog.
    const std::optional<FileDialogRequest>& asked = window.FileDialog().LastRequest();
    QVERIFY(asked);
    QCOMPARE(asked->objectName, QLatin1String(CMorlecDlg::kNameProjectFileDialog));
    QCOMPARE(asked->nameFilters, QStringList({QStringLiteral("WinCC-Projektdateien (*.MCP)"),
                                              QStringLiteral("Alle Dateien (*)")}));
    QCOMPARE(QString::fromStdString(m_env->SettingsKeys()["Project"]),
             QString::fromStdString(file));
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcProject)->text(), QString::fromStdString(file));
    QCOMPARE(window.windowTitle(), QStringLiteral("Morlec - Linie2"));
}

void MorlecDlgTest::projectPathBeyondLatin1IsRefused() {
    // A file that exists, in a folder whose name Latin-1 cannot hold.
    const QString folder =
        QString::fromStdString(m_env->Folder()) + QString::fromUtf8("/Linie \u20AC");
    // Both the folder and the file are really created, so a refusal can come from the characters
    // of the path and not from a missing file.
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Linie2.MCP");
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    CMorlecDlg& window = OpenShown();
    const auto before = m_env->SettingsKeys();
    // Taken before the click, as the refused path must not appear in the field even though the
    // operator chose it.
    const QString projectShown = FindControl<QLineEdit>(&window, kIdcProject)->text();
    window.FileDialog().SetNextFileName(file);
    QString message;
    CModalAnswer modal([&](QWidget* widget) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            message = box->text();
            // QVERIFY inside the lambda leaves the lambda and not the test. The failure is still
            // recorded, and the checks after the click go on.
            QVERIFY(!SaveScreenshot(box, QStringLiteral("morlec-project-path-refused")).isEmpty());
        }
    });
    QTest::mouseClick(FindControl(&window, kIdcChooseProject), Qt::LeftButton);
    QVERIFY(window.FileDialog().LastRequest());
    // One message box and nothing else: the list is compared whole, so a second dialog would fail
    // the test.
    QCOMPARE(modal.Seen(), QStringList({QLatin1String(CMorlecDlg::kNameProjectPathMessageBox)}));
    // The message has to name the refused file, so that the operator can see which path was meant.
    QVERIFY2(message.contains(file), qPrintable(message));
    QVERIFY2(
        message.contains(QString::fromUtf8("enthält Zeichen, die Morlec nicht speichern kann")),
        qPrintable(message));
    // As a cancel: nothing written, nothing shown.
    QCOMPARE(m_env->SettingsKeys(), before);
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcProject)->text(), projectShown);
    QCOMPARE(window.windowTitle(), QStringLiteral("Morlec - Linie1"));
}

void MorlecDlgTest::priorityBoxFollowsTheProject_data() {
    QTest::addColumn<bool>("priorities");
    QTest::newRow("project with priorities") << true;
    QTest::newRow("project without priorities") << false;
}

void MorlecDlgTest::priorityBoxFollowsTheProject() {
    QFETCH(bool, priorities);
    // Set before the window opens, as the window looks at the project's priorities when it starts
    // and decides there whether the box is usable.
    m_env->SetMsgPriorities(priorities);
    CMorlecDlg& window = OpenShown("UseMessagePriority=1\r\n");
    auto* box = FindControl<QCheckBox>(&window, kIdcUseMessagePriority);
    QCOMPARE(box->isEnabled(), priorities);
    // The settings say UseMessagePriority=1 in both rows. A project without priorities still shows
    // the box clear, so what is shown may differ from what is stored.
    QCOMPARE(box->isChecked(), priorities);
    // A disabled box takes no click, and a change of the hand-over keeps the file's value.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    FindControl(&window, kIdcHandleGoing)->setFocus();
    // Changes another setting on purpose: writing it must not carry along the clear state of the
    // disabled box.
    QTest::keyClick(FindControl(&window, kIdcHandleGoing), Qt::Key_Down);
    // With priorities the click clears the ticked box and "0" is written. Without them the click
    // has no effect and the "1" of the file survives, although the box is shown clear.
    QCOMPARE(QString::fromStdString(m_env->SettingsKeys()["UseMessagePriority"]),
             priorities ? QStringLiteral("0") : QStringLiteral("1"));
    // Clear in both rows, once through the click and once because the project has no priorities.
    QCOMPARE(box->isChecked(), false);
}

// These buttons write no key, so each one is recognised by its effect: a command at the pager
// server, a window that opens, or a switch in the station.
void MorlecDlgTest::buttonsWithoutKeysReachTheStation() {
    CMorlecDlg& window = OpenShown();
    CModalAnswer modal;
    // Opening the window already sends commands to the server. Counting from here separates the
    // one the button causes from those.
    const size_t commands = m_env->Tavrix().Commands().size();
    // 1020 reads the recipients again before its dialog.
    QTest::mouseClick(FindControl(&window, kIdcAssign), Qt::LeftButton);
    QCOMPARE(m_env->Tavrix().Commands().size(), commands + 1);
    QCOMPARE(m_env->Tavrix().Commands().back(), std::string("[GetValue(Setup.Targets)]"));
    // 1041 opens the diagnostics window of the info component.
    QTest::mouseClick(FindControl(&window, kIdcDiagnosticsWindow), Qt::LeftButton);
    QWidget* diagnostics = nullptr;
    // The diagnostics window is a top-level window of its own and not a child of the main window,
    // so it is looked up by object name among all of them. The pointer stays null if it was not
    // opened.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String(CDiagnosticsWindow::kName)) diagnostics = top;
    }
    QVERIFY(diagnostics && diagnostics->isVisible());
    // 1000 switches the diagnostics at once and writes nothing.
    QVERIFY(!window.Station().Diagnostics().IsDiagnosticsOn());
    QWidget* box = FindControl(&window, kIdcDiagnose);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(window.Station().Diagnostics().IsDiagnosticsOn());
    QVERIFY(!m_env->SettingsKeys().count("Diagnose"));
}

// ---- Layout --------------------------------------------------------------------------------

void MorlecDlgTest::windowSizeAndControlsFollowTheTemplate() {
    CMorlecDlg& window = OpenShown();
    // Template sizes are dialog units, which depend on the font. Both the window and the expected
    // values are therefore converted with the window's own font, and no pixel number is fixed
    // here.
    const CDialogUnits units(window.font());
    QCOMPARE(window.size(), units.Size(332, 401));
    // Places on the page, whether a control stands on it or in one of its group boxes.
    const QWidget* page =
        window.findChild<QScrollArea*>(QLatin1String(CMorlecDlg::kNamePage))->widget();
    // A control's own position is relative to its parent, which may be a group box. Mapping its
    // corner to the page puts all of them in the template's coordinates.
    const auto place = [&](int id) {
        const QWidget* control = FindControl(&window, id);
        return QRect(control->mapTo(page, QPoint(0, 0)), control->size());
    };
    QCOMPARE(place(kIdcConnection), units.ToPixels(8, 4, 316, 84));
    QCOMPARE(place(kIdcChooseProject), units.ToPixels(300, 16, 16, 14));
    QCOMPARE(place(kIdcLamp), units.ToPixels(300, 36, 15, 14));
    QCOMPARE(place(kIdcSendAllMessages), units.ToPixels(16, 105, 156, 10));
    QCOMPARE(place(kIdcTxtComming), units.ToPixels(56, 273, 260, 14));
    QCOMPARE(place(kIdcDiagnosticsWindow), units.ToPixels(124, 372, 192, 14));
    // A combo box keeps its place and width; its height is that of the closed box.
    const QRect combo = place(kIdcOnCloseAction);
    const QRect placed = units.ToPixels(124, 356, 192, 14);
    QCOMPARE(combo.topLeft(), placed.topLeft());
    QCOMPARE(combo.width(), placed.width());
    // The style decides how high a closed combo box is, so the template's 14 units are a lower
    // bound and not the exact height.
    QVERIFY(combo.height() >= placed.height());
    // Every control lies inside the window.
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Child windows such as menus or dialogs have their geometry in screen coordinates and
        // hidden children are not laid out for the operator, so neither can be compared with the
        // window's rectangle.
        if (child->isWindow() || !child->isVisible()) continue;
        QVERIFY2(window.rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
}

void MorlecDlgTest::windowHasFixedSizeAndNoMaximiseButton() {
    CMorlecDlg& window = OpenShown();
    // Equal minimum and maximum sizes are what keeps the window from being resized, whatever the
    // window system offers at its borders.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!window.windowIcon().isNull());
}

void MorlecDlgTest::textsAsInTheTemplate() {
    CMorlecDlg& window = OpenShown();
    // The ampersand marks the letter used with Alt. It is part of the text compared, so a moved
    // mnemonic fails here as well as in the tests of the Alt keys.
    const std::map<int, QString> buttons = {
        {kIdcChooseProject, QStringLiteral("...")},
        {kIdcSendAllMessages, QStringLiteral("&Alle Meldungen weiterleiten")},
        {kIdcPreselect, QStringLiteral("&Vorauswahl festlegen...")},
        {kIdcAssign, QString::fromUtf8("&Empfängerzuordnung einrichten...")},
        {kIdcSignTavrixToCC, QString::fromUtf8("Quittierung von &Tavrix an WinCC zurückmelden")},
        {kIdcUseMessagePriority, QString::fromUtf8("Meldungsp&rioritäten verwenden")},
        {kIdcDiagnose, QStringLiteral("&Diagnose")},
        {kIdcImport, QStringLiteral("&Meldungsliste aktualisieren...")},
        {kIdcDiagnosticsWindow, QString::fromUtf8("Diagnose&fenster öffnen...")},
        {kIdcTerminateOnShutdown, QStringLiteral("Mit &WinCC auch Morlec beenden")},
        {kIdcExitTavrixOnClose, QStringLiteral("Mit Morlec auch Tavrix &beenden")},
    };
    for (const auto& [id, text] : buttons)
        QCOMPARE(FindControl<QAbstractButton>(&window, id)->text(), text);

    // The group boxes without an id, from the top of the window down.
    QList<QGroupBox*> boxes;
    // Group boxes with an id carry it as their object name, as the one for the connection does; an
    // empty name picks out the others.
    for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
        if (group->objectName().isEmpty()) boxes << group;
    }
    // findChildren() gives the order of the object tree, which need not be that on the screen, so
    // the boxes are sorted by height before their titles are compared.
    std::sort(boxes.begin(), boxes.end(),
              [](QGroupBox* a, QGroupBox* b) { return a->y() < b->y(); });
    QStringList groups;
    for (QGroupBox* group : boxes) groups << group->title();
    QCOMPARE(groups,
             QStringList({QStringLiteral("Meldungszuordnung"),
                          QString::fromUtf8("Empfängetzuordnung"), QStringLiteral("Weiterleitung"),
                          QStringLiteral("Text voranstellen"), QStringLiteral("Optionen")}));

    // Reads all entries in order. The order counts as much as the words, because the settings
    // store the index of the chosen entry for the lists checked below.
    const auto items = [&](int id) {
        QStringList list;
        auto* combo = FindControl<QComboBox>(&window, id);
        for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
        return list;
    };
    QCOMPARE(items(kIdcHandleSigning),
             QStringList({"nein", "als Meldung", "als Quittung", "als Abbruch"}));
    QCOMPARE(items(kIdcHandleGoing), QStringList({"nein", "als Meldung", "als Gehend Ereignis"}));
    QCOMPARE(items(kIdcOnCloseAction),
             QStringList({"Fenster verstecken", "Fenster minimieren", "Programm beenden"}));
    // Of the two block lists just one end each is checked: the automatic choice comes first here,
    // and the block numbers end with 10 in the next.
    QCOMPARE(items(kIdcTextBlock).first(), QStringLiteral("<automatisch>"));
    QCOMPARE(items(kIdcTargetBlock).last(), QStringLiteral("10"));
    // The recipients of the server, in the order of a sorted list.
    QCOMPARE(items(kIdcDefaultTarget), QStringList({"Bereitschaft", "Meier", "Schulz"}));
    QVERIFY(FindControl<QComboBox>(&window, kIdcDefaultTarget)->isEditable());
    QVERIFY(FindControl<QComboBox>(&window, kIdcTextBlock)->isEditable());
    QVERIFY(!FindControl<QComboBox>(&window, kIdcTargetBlock)->isEditable());
}

void MorlecDlgTest::labelsLeadToTheirControls_data() {
    // "label" is the exact text with its ampersand, "buddy" the id of the control it leads to and
    // "key" the letter after the ampersand, so a changed label needs both its text and its key
    // changed here.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("buddy");
    QTest::addColumn<int>("key");
    QTest::newRow("Standardempfänger")
        << QString::fromUtf8("&Standardempfänger:") << kIdcDefaultTarget << int(Qt::Key_S);
    QTest::newRow("Quittierungen")
        << QStringLiteral("Weitergabe von &Quittierungen:") << kIdcHandleSigning << int(Qt::Key_Q);
    QTest::newRow("Gehend Ereignissen") << QStringLiteral("Weitergabe von &Gehend Ereignissen:")
                                        << kIdcHandleGoing << int(Qt::Key_G);
    QTest::newRow("Kommend") << QStringLiteral("&Kommend:") << kIdcTxtComming << int(Qt::Key_K);
    QTest::newRow("Quittiert") << QStringLiteral("Q&uittiert:") << kIdcTxtSigned << int(Qt::Key_U);
    QTest::newRow("Gehend") << QStringLiteral("Ge&hend:") << kIdcTxtGoing << int(Qt::Key_H);
    QTest::newRow("Textblöcke") << QString::fromUtf8("Te&xt aus Textblöcke(n):") << kIdcTextBlock
                                << int(Qt::Key_X);
    QTest::newRow("Empfänger aus Textblock")
        << QString::fromUtf8("Em&pfänger aus Textblock:") << kIdcTargetBlock << int(Qt::Key_P);
    QTest::newRow("Beim Schließen des Fensters")
        << QString::fromUtf8("Beim Sch&ließen des Fensters:") << kIdcOnCloseAction
        << int(Qt::Key_L);
}

void MorlecDlgTest::labelsLeadToTheirControls() {
    QFETCH(QString, label);
    QFETCH(int, buddy);
    QFETCH(int, key);
    CMorlecDlg& window = OpenShown();
    // Qt delivers a shortcut to the active window alone and focusWidget() is null without one, so
    // the test must not go on earlier.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLabel* found = nullptr;
    for (QLabel* candidate : window.findChildren<QLabel*>()) {
        if (candidate->text() == label) found = candidate;
    }
    QVERIFY(found);
    QVERIFY(found->buddy());
    // Controls carry their id as object name in decimal, which makes the buddy comparable with the
    // id of the row.
    QCOMPARE(found->buddy()->objectName(), QString::number(buddy));
    // A mnemonic that no other control of the window shares moves the focus at once.
    if (key != 0) {
        // No label of the table leads to the project field, so starting from there makes a focus
        // that did not move visible.
        FindControl(&window, kIdcProject)->setFocus();
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // An editable combo box may pass the focus to a child widget, so a focus inside the buddy
        // counts as well as one on the buddy itself.
        QVERIFY(focus == found->buddy() || found->buddy()->isAncestorOf(focus));
    }
}

void MorlecDlgTest::tabOrderFollowsTheLayout() {
    CMorlecDlg& window = OpenShown();
    // Top to bottom, left to right within a row.
    const QList<int> expected = {kIdcProject,
                                 kIdcChooseProject,
                                 kIdcStatus,
                                 kIdcImport,
                                 kIdcTextBlock,
                                 kIdcTakeOverProject,
                                 kIdcTargetBlock,
                                 kIdcSendAllMessages,
                                 kIdcPreselect,
                                 kIdcDefaultTarget,
                                 kIdcAssign,
                                 kIdcHandleSigning,
                                 kIdcHandleGoing,
                                 kIdcSignTavrixToCC,
                                 kIdcUseMessagePriority,
                                 kIdcTxtComming,
                                 kIdcTxtSigned,
                                 kIdcTxtGoing,
                                 kIdcTerminateOnShutdown,
                                 kIdcExitTavrixOnClose,
                                 kIdcOnCloseAction,
                                 kIdcDiagnose,
                                 kIdcDiagnosticsWindow};
    // Filled by walking Qt's focus chain, a ring through all widgets of the window, from the
    // project field until the walk is back there.
    QList<int> order;
    QWidget* first = FindControl(&window, kIdcProject);
    QWidget* widget = first;
    do {
        bool numeric = false;
        // Widgets without a numeric name, such as containers or the inner parts of a combo box,
        // are passed over; the same goes for controls with an id that Tab does not reach.
        const int id = widget->objectName().toInt(&numeric);
        if (numeric && widget->focusPolicy() & Qt::TabFocus) order << id;
        // Stepping on happens for skipped widgets too. The limit of 100 collected ids ends the
        // walk if the chain does not lead back to the first widget.
        widget = widget->nextInFocusChain();
    } while (widget != first && order.size() < 100);
    QCOMPARE(order, expected);
}

void MorlecDlgTest::altKeysWithoutMnemonicTypeNothing_data() {
    // Each row puts the focus on another field, since line edits could take the character as text
    // while lists could use it to jump to an entry.
    QTest::addColumn<int>("focus");
    QTest::newRow("Kommend") << kIdcTxtComming;
    QTest::newRow("Quittiert") << kIdcTxtSigned;
    QTest::newRow("Gehend") << kIdcTxtGoing;
    QTest::newRow("Standardempfänger") << kIdcDefaultTarget;
    QTest::newRow("Text aus Textblöcke(n)") << kIdcTextBlock;
    QTest::newRow("Empfänger aus Textblock") << kIdcTargetBlock;
    QTest::newRow("Quittierungen") << kIdcHandleSigning;
    QTest::newRow("Gehend Ereignissen") << kIdcHandleGoing;
    QTest::newRow("Beim Schließen des Fensters") << kIdcOnCloseAction;
}

void MorlecDlgTest::altKeysWithoutMnemonicTypeNothing() {
    QFETCH(int, focus);
    // The lists stand on items that a letter or digit of a free key would jump away from:
    // "als Abbruch" and "als Gehend Ereignis" to "nein", "<keiner>" to "1".
    CMorlecDlg& window = OpenShown(
        "HandleSigning=3\r\nHandleGoing=2\r\nOnCloseAction=1\r\n"
        "TargetBlock=0\r\nTxtComming=K\r\n");
    // The focus checks and the Alt shortcuts need the active window; without the wait the first
    // keys could go nowhere and the test would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The letters the window's mnemonics use; every other letter and every digit is free.
    QCOMPARE(MnemonicLetters(&window), QStringLiteral("ABDEFGHJKLMPQRSTUVWX"));
    QString freeKeys;
    for (char key = 'A'; key <= 'Z'; ++key) {
        // The free keys are worked out from the window and then compared: 26 letters less the 20
        // above leave the six of CINOYZ.
        if (!MnemonicLetters(&window).contains(QLatin1Char(key))) freeKeys += QLatin1Char(key);
    }
    QCOMPARE(freeKeys, QStringLiteral("CINOYZ"));
    // With the ten digits there are sixteen free keys to try.
    for (char digit = '0'; digit <= '9'; ++digit) freeKeys += QLatin1Char(digit);

    // A picture of all that a stray key could change: the text of each line edit, and index and
    // text of each combo box. The index is needed because a list may jump to another entry.
    const auto fields = [&] {
        QStringList shown;
        for (QLineEdit* edit : window.findChildren<QLineEdit*>())
            shown << edit->objectName() + u'=' + edit->text();
        for (QComboBox* combo : window.findChildren<QComboBox*>()) {
            shown << combo->objectName() + u'=' + QString::number(combo->currentIndex()) + u'/' +
                         combo->currentText();
        }
        return shown;
    };
    CModalAnswer modal;
    const QStringList shownBefore = fields();
    const auto settingsBefore = m_env->SettingsKeys();
    QWidget* field = FindControl(&window, focus);
    field->setFocus();
    QVERIFY(field->hasFocus());
    for (QChar key : freeKeys) {
        const QByteArray pressed = QByteArray("Alt+") + key.toLatin1();
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier}) {
            // Read again for each pair of presses, so that a key which moved the focus is followed
            // by input where the keyboard would really send it.
            QWidget* target = QApplication::focusWidget();
            QVERIFY(target);
            const bool shift = modifiers & Qt::ShiftModifier;
            // By the key's code and by its character, as the keyboard gives either.
            QTest::keyClick(target, Qt::Key(key.unicode()), modifiers);
            // A letter is sent in lower case unless Shift is held, as a keyboard would give it; a
            // digit is sent unchanged in both cases.
            QTest::keyClick(target,
                            key.isLetter() && !shift ? key.toLower().toLatin1() : key.toLatin1(),
                            modifiers);
        }
        // Checked after each key and not at the end, so that the failure names the key that did
        // it.
        QVERIFY2(field->hasFocus(), pressed.constData());
        QVERIFY2(fields() == shownBefore,
                 (pressed + ": " + fields().join(u' ').toUtf8()).constData());
        QVERIFY2(m_env->SettingsKeys() == settingsBefore, pressed.constData());
    }
    QVERIFY2(modal.Seen().isEmpty(), qPrintable(modal.Seen().join(u',')));
    // Without Alt the same field still takes what is typed.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // Shows that the field was able to take input all along, so the unchanged texts above are
        // due to Alt. A key without Shift gives the small letter 'z'. Rows on combo boxes skip
        // this.
        QTest::keyClick(edit, Qt::Key_Z);
        QVERIFY(edit->text().contains(u'z'));
    }
}

// ---- Keys and commands -------------------------------------------------------------------

void MorlecDlgTest::enterAndEscapeDoNothing_data() {
    // One row for each kind of control, because each handles these keys in its own way: a button
    // may take Enter as a click, and a combo box may take Enter or Escape for its list.
    QTest::addColumn<int>("focus");
    QTest::newRow("edit") << kIdcTxtComming;
    QTest::newRow("button") << kIdcChooseProject;
    QTest::newRow("check box") << kIdcSendAllMessages;
    QTest::newRow("editable combo") << kIdcDefaultTarget;
    QTest::newRow("drop-down list") << kIdcHandleSigning;
}

void MorlecDlgTest::enterAndEscapeDoNothing() {
    QFETCH(int, focus);
    CMorlecDlg& window = OpenShown();
    // Set up before the keys, as a signal sent earlier than the spy's creation would not be
    // counted.
    QSignalSpy ended(&window, &CMorlecDlg::programEnded);
    CModalAnswer modal;
    const auto before = m_env->SettingsKeys();
    FindControl(&window, focus)->setFocus();
    // Return is the key of the main block and Enter that of the number pad; Qt gives them
    // different codes, so both have to be tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(FindControl(&window, focus), key);
    // The checks below prove that nothing happened. The short wait runs the event loop first, so
    // that an end or a close that was merely queued would still be caught.
    QTest::qWait(50);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QCOMPARE(ended.count(), 0);
    QVERIFY2(modal.Seen().isEmpty(), qPrintable(modal.Seen().join(u',')));
    QCOMPARE(m_env->SettingsKeys(), before);
}

void MorlecDlgTest::contextMenuOffersTheCommands() {
    CMorlecDlg& window = OpenShown();
    QMenu* menu = window.CommandMenu();
    const QList<QAction*> actions = menu->actions();
    // The size is checked before the entries are read by index, as the list must hold five for the
    // lines below to be valid.
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[0]->text(), QStringLiteral("&Rufprotokoll..."));
    QCOMPARE(actions[1]->text(), QString::fromUtf8("&Info über Morlec..."));
    QCOMPARE(actions[2]->text(), QStringLiteral("&Beim Anmelden starten"));
    QVERIFY(actions[2]->isCheckable());
    QCOMPARE(actions[3]->text(), QStringLiteral("&Testruf senden..."));
    QCOMPARE(actions[4]->text(), QStringLiteral("&Morlec beenden"));
    // A right click on a label reaches the window, which opens the menu there.
    QLabel* label = nullptr;
    for (QLabel* candidate : window.findChildren<QLabel*>()) {
        if (candidate->text() == QStringLiteral("Status:")) label = candidate;
    }
    QVERIFY(label);
    // The event holds the point twice, relative to the label and on the screen; the second one is
    // where a menu has to open.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            label->mapToGlobal(QPoint(2, 2)));
    // Qt passes a context menu event on from a widget that ignores it to its parent, and so from
    // the label up to the window.
    QApplication::sendEvent(label, &event);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!SaveScreenshot(menu, QStringLiteral("morlec-commands")).isEmpty());
    // An open popup grabs the mouse and the keyboard, so it is closed before the test ends.
    menu->close();
}

void MorlecDlgTest::testPageCommandSendsThroughTheOutbox() {
    CMorlecDlg& window = OpenShown();
    // Filled inside the callback, while the dialog and its list exist; the comparison follows
    // after trigger() has returned.
    QStringList recipients;
    CModalAnswer modal([&](QWidget* widget) {
        auto* dialog = qobject_cast<CTestPageDlg*>(widget);
        if (!dialog) return;
        auto* list = dialog->findChild<QComboBox*>(QLatin1String(CTestPageDlg::kNameRecipient));
        for (int i = 0; i < list->count(); ++i) recipients << list->itemText(i);
        // The second recipient, chosen by keys.
        QTest::keyClick(list, Qt::Key_Down);
        // No recipient is selected at first, so the two presses go from none to 0 and then to 1,
        // which is "Meier" in the server's order.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameSend)),
                          Qt::LeftButton);
        // Sending leaves the dialog open, so it is closed here to let the command's trigger() come
        // back.
        dialog->reject();
    });
    window.CommandMenu()
        ->findChild<QAction*>(QLatin1String(CMorlecDlg::kNameCommandTestPage))
        ->trigger();
    QCOMPARE(modal.Seen(), QStringList{QLatin1String(CTestPageDlg::kName)});
    // The server's list, read again as the dialog opened.
    QCOMPARE(recipients, QStringList({QStringLiteral("Schulz"), QStringLiteral("Meier"),
                                      QStringLiteral("Bereitschaft")}));
    // The page is sent by the outbox apart from the dialog. Reading the server's commands before
    // the outbox is empty could still find the query for the recipients as the last one.
    QVERIFY(window.Station().Outbox().WaitDrained(10000));
    const std::string sent = m_env->Tavrix().Commands().back();
    // Just the start is compared, up to the words that are the same in each run; what follows in
    // the text varies.
    QVERIFY2(sent.starts_with("[send2(\"Meier\",\"Testruf von Morlec auf "), sent.c_str());
    // The page's id carries ":test-", which sets a test page apart from the pages of real
    // messages.
    QVERIFY2(sent.find(":test-") != std::string::npos, sent.c_str());
}

void MorlecDlgTest::aboutCommandShowsTheAboutBox() {
    CMorlecDlg& window = OpenShown();
    // Copied while the box is open, for the labels go with it.
    QString programFile;
    QString programFolder;
    CModalAnswer modal([&](QWidget* widget) {
        if (auto* label = widget->findChild<QLabel*>(QLatin1String(CAboutBox::kNameProgramFile)))
            programFile = label->text();
        if (auto* label = widget->findChild<QLabel*>(QLatin1String(CAboutBox::kNameProgramFolder)))
            programFolder = label->text();
    });
    window.CommandMenu()
        ->findChild<QAction*>(QLatin1String(CMorlecDlg::kNameCommandAbout))
        ->trigger();
    QCOMPARE(modal.Seen(), QStringList{QLatin1String(CAboutBox::kName)});
    QCOMPARE(programFile,
             QString::fromStdString("Programmdatei: " + m_env->Folder() + "/morlec.EXE"));
    QCOMPARE(programFolder, QString::fromStdString("Programmordner: " + m_env->Folder()));
    // Closing the about box must not be taken for the end of the program.
    QVERIFY(!window.IsEnded());
}

void MorlecDlgTest::startAtLoginWritesAndRemovesTheEntry() {
    // The entry goes to a configuration folder of the test, never to the user's.
    TempFolder config("morlec-config");
    QVERIFY(config.Valid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Kept apart from the value, because qgetenv() gives an empty array both for an unset variable
    // and for one set to nothing.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // The variable is changed before the window opens, so that every path the program works out
    // from it leads into the test's folder.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
    CMorlecDlg& window = OpenShown();
    QMenu* menu = window.CommandMenu();
    auto* login = menu->findChild<QAction*>(QLatin1String(CMorlecDlg::kNameCommandStartAtLogin));
    QVERIFY(login);
    const std::string entry = AutostartEntryPath(AutostartThisProgram());
    // rfind() with start 0 finds the text at the very beginning or not at all, so a result of 0
    // means "starts with". This guards the rest of the test, which writes and deletes that file.
    QCOMPARE(entry.rfind(config.Path() + "/autostart/morlec-", 0), size_t{0});

    // Emitted by hand in place of opening the menu: the tick has to agree with the entry on the
    // disk at the moment the operator sees it.
    emit menu->aboutToShow();
    QVERIFY(!login->isChecked());
    login->trigger();
    QVERIFY(login->isChecked());
    QCOMPARE(ReadWholeFile(entry), AutostartEntryText(AutostartThisProgram()));
    // Besides the whole text, the start command is checked on its own: the program in its folder,
    // with -HIDE so that it starts without its window.
    QVERIFY(ReadWholeFile(entry).find(m_env->Folder() + "/morlec -HIDE\n") != std::string::npos);
    // Asks for the state again as if the menu were opened anew; the tick must come from the entry
    // that now exists.
    emit menu->aboutToShow();
    QVERIFY(login->isChecked());

    // Its mnemonic in the open menu does what a click does.
    menu->popup(window.mapToGlobal(QPoint(0, 0)));
    QTRY_VERIFY(menu->isVisible());
    // The B is the mnemonic of "&Beim Anmelden starten". As the command was ticked, this second
    // use switches it off and must remove the file.
    QTest::keyClick(menu, Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(!login->isChecked());
    QVERIFY(!QFile::exists(QString::fromStdString(entry)));
    // The environment belongs to the whole process, so the variable is put back for the tests that
    // follow: its old value if it had one, otherwise unset.
    if (wasSet) {
        qputenv("XDG_CONFIG_HOME", saved);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

void MorlecDlgTest::endCommandEndsTheLoop() {
    CMorlecDlg& window = OpenShown();
    QSignalSpy ended(&window, &CMorlecDlg::programEnded);
    window.CommandMenu()
        ->findChild<QAction*>(QLatin1String(CMorlecDlg::kNameCommandEnd))
        ->trigger();
    // Exactly once, so that a listener does not end the program twice.
    QCOMPARE(ended.count(), 1);
    QVERIFY(window.IsEnded());
    // The loop asked to end before it runs does not run.
    window.RunLoop();
}

void MorlecDlgTest::closeFollowsOnCloseAction_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("ended");
    // The ending row expects the window to be still visible, since closing just asks the loop to
    // end; the value 7 stands for a setting outside the known 0 to 2 and must have no effect at
    // all.
    QTest::newRow("0 hides") << 0 << false << false << false;
    QTest::newRow("1 minimises") << 1 << true << true << false;
    QTest::newRow("2 ends") << 2 << true << false << true;
    QTest::newRow("other value does nothing") << 7 << true << false << false;
}

void MorlecDlgTest::closeFollowsOnCloseAction() {
    QFETCH(int, action);
    QFETCH(bool, visible);
    QFETCH(bool, minimised);
    QFETCH(bool, ended);
    CMorlecDlg& window = OpenShown("OnCloseAction=" + std::to_string(action) + "\r\n");
    // Minimising works on a window that the window system has really shown, so the test waits for
    // that first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // close() gives false in all four rows: the window refuses the close event and carries out the
    // chosen action itself, so Qt does not close it on its own.
    QVERIFY(!window.close());
    QCOMPARE(window.isVisible(), visible);
    QCOMPARE(window.isMinimized(), minimised);
    QCOMPARE(window.IsEnded(), ended);
}

void MorlecDlgTest::anotherStartShowsTheWindowAgain() {
    CMorlecDlg& window = OpenShown("OnCloseAction=0\r\n");
    window.close();
    QVERIFY(!window.isVisible());
    window.ShowFromOtherStart();
    QVERIFY(window.isVisible());
    window.showMinimized();
    // The window system may report the new state a little later, so the test waits for it. Without
    // that, the call below could meet a window that does not count as minimised yet.
    QTRY_VERIFY(window.isMinimized());
    window.ShowFromOtherStart();
    QTRY_VERIFY(!window.isMinimized());
}

void MorlecDlgTest::shutdownFromTheLinkThreadEndsOnTheWindowThread() {
    // The project runs before the window opens, so the tick below finds something to connect to.
    m_env->RunProject();
    CMorlecDlg& window = OpenShown("TerminateOnShutdown=1\r\n");
    m_env->Tick();
    // Without a connection there is no link to hear the stop, and the wait below would run out for
    // the wrong reason.
    QVERIFY(window.Station().IsSupervisionConnected());
    // The runtime deactivates the project: the link hears it on its own thread.
    std::atomic<bool> endedOnWindowThread{false};
    connect(&window, &CMorlecDlg::programEnded, this,
            [&] { endedOnWindowThread = QThread::currentThread() == window.thread(); });
    m_env->Engine().Stop();
    // Waiting runs the event loop of the window's thread, which is needed for the news from the
    // other thread to be handled there.
    QTRY_VERIFY(window.IsEnded());
    QVERIFY(endedOnWindowThread);

    // Any thread may post; the call runs on the window's thread.
    std::atomic<QThread*> ranOn{nullptr};
    // The posted call stores the thread it runs on; a null pointer means that it has not run yet.
    std::thread poster([&] { window.Post([&] { ranOn = QThread::currentThread(); }); });
    // join() waits for the posting alone and not for the posted call. That call runs while the
    // next line handles events, and ranOn is still alive then.
    poster.join();
    QTRY_COMPARE(ranOn.load(), window.thread());
}

void MorlecDlgTest::debugStartsWithTheDiagnosticsWindow() {
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n");
    // Opened directly, because OpenShown() has no way to pass the debug start on. The window is
    // not shown by the test, so the diagnostics window has to appear by itself.
    CMorlecDlg& window = m_env->Open(true);
    QVERIFY(FindControl<QCheckBox>(&window, kIdcDiagnose)->isChecked());
    bool shown = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String(CDiagnosticsWindow::kName)) shown = top->isVisible();
    }
    QVERIFY(shown);
}

// ---- States, with screenshots ------------------------------------------------------------

void MorlecDlgTest::withoutTavrixServer() {
    // The server must be gone before the window opens, since the window tries to reach it at its
    // start.
    m_env->RemoveTavrix();
    CMorlecDlg& window = OpenShown("DefaultTarget=Bereitschaft\r\n");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
             QStringLiteral("Keine Verbindung zu Tavrix"));
    // The group box keeps its title, the combo shows the file's default recipient.
    QCOMPARE(FindControl<QGroupBox>(&window, kIdcConnection)->title(), QStringLiteral("Anbindung"));
    // The recipients cannot come from the server here, so the name must come from the settings; it
    // has to stay visible and not be emptied.
    QCOMPARE(FindControl<QComboBox>(&window, kIdcDefaultTarget)->currentText(),
             QStringLiteral("Bereitschaft"));
    // The number and the drawn picture are checked apart: the first shows that the right state was
    // chosen, the second that the label was really given its picture.
    QCOMPARE(Lamp(), kBmpLampDisconnected);
    QVERIFY(LampShows(kBmpLampDisconnected));
    QCOMPARE(window.windowTitle(), QStringLiteral("Morlec - Linie1"));
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-no-tavrix")).isEmpty());
}

void MorlecDlgTest::connectedAsMaster() {
    m_env->RunProject();
    // Given before the window opens. The value 1 makes the version line end in " : Master", while
    // connectedAsStandby() uses 2 for " : Standby".
    m_env->Engine().SetRedundancy(1);
    CMorlecDlg& window = OpenShown(
        "TxtComming=Alarm:\r\nTxtGoing=Gegangen:\r\n"
        "DefaultTarget=Bereitschaft\r\nSendAllMessages=0\r\n");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window's own timer gives the first tick soon after opening.
    QTRY_COMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
                 QString::fromLatin1(kWindowProject));
    QCOMPARE(Lamp(), kBmpLampActive);
    // The status line is right after the first tick. One more tick is given before the title with
    // the redundancy state is checked.
    m_env->Tick();
    QCOMPARE(FindControl<QGroupBox>(&window, kIdcConnection)->title(),
             QString::fromStdString(wsim::DefaultVersionText() + " : Master"));
    QCOMPARE(Lamp(), kBmpLampActive);
    QVERIFY(LampShows(kBmpLampActive));
    QVERIFY(FindControl(&window, kIdcPreselect)->isEnabled());
    QVERIFY(FindControl(&window, kIdcImport)->isEnabled());
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-master")).isEmpty());
}

void MorlecDlgTest::connectedAsStandby() {
    m_env->RunProject();
    m_env->Engine().SetRedundancy(2);
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both ticks are given by hand, so the test does not depend on when the window's own timer
    // fires.
    m_env->Tick();
    m_env->Tick();
    QCOMPARE(FindControl<QGroupBox>(&window, kIdcConnection)->title(),
             QString::fromStdString(wsim::DefaultVersionText() + " : Standby"));
    QCOMPARE(Lamp(), kBmpLampInactive);
    QVERIFY(LampShows(kBmpLampInactive));
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-standby")).isEmpty());
}

void MorlecDlgTest::projectRunByAnotherInstance() {
    // Another instance holds the project until the test lets it go.
    struct HeldElsewhere : IProjectClaim {
        // Gives whatever "free" holds at the moment of the question, so the test can let the
        // project go later without setting a new claim.
        bool TakeProject(const std::string&) override { return free; }
        bool free = false;
    } claim;
    m_env->RunProject();
    m_env->Engine().SetRedundancy(1);
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_env->Tick();
    // The station serves the project first, which shows that the change below is caused by the
    // claim.
    QCOMPARE(Lamp(), kBmpLampActive);
    // The claim goes with the test, before the window.
    struct Unset {
        CMorlecStation& station;
        // Objects die in the reverse order of their declaration, so this runs before the claim is
        // destroyed. The station, which lives on until cleanup(), is then left without a pointer
        // to it, also when a failed check ends the test early.
        ~Unset() { station.SetProjectClaim(nullptr); }
    } unset{window.Station()};
    window.Station().SetProjectClaim(&claim);
    // The project applied again, as a mirrored configuration does.
    window.Station().SetProject(kWindowProject);
    auto* status = FindControl<QLineEdit>(&window, kIdcStatus);
    // The field shows the reason in place of the project's name, and the lamp uses the same
    // picture as for a standby.
    QCOMPARE(status->text(), QString::fromLatin1(kTextProjectServedElsewhere));
    QCOMPARE(Lamp(), kBmpLampInactive);
    QVERIFY(LampShows(kBmpLampInactive));
    // The whole text is readable in the status line.
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <=
            status->contentsRect().width());
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-project-elsewhere")).isEmpty());

    // Just the answer changes; the project is not applied again, so the tick alone has to make the
    // station ask once more and take over.
    claim.free = true;
    m_env->Tick();
    QCOMPARE(status->text(), QString::fromLatin1(kWindowProject));
    QCOMPARE(Lamp(), kBmpLampActive);
}

void MorlecDlgTest::tavrixAwayWhilePagesWait() {
    m_env->RunProject();
    m_env->Engine().SetRedundancy(1);
    CMorlecDlg& window = OpenShown();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
                 QString::fromLatin1(kWindowProject));
    m_env->Tick();
    QCOMPARE(Lamp(), kBmpLampActive);

    // Tavrix goes away while twelve pages are on their way.
    m_env->Tavrix().createError = CO_E_SERVER_EXEC_FAILURE;
    // Restarted after the error is set: the old connection is lost, and each attempt to create a
    // new one fails with that error.
    m_env->Tavrix().Restart();
    CPagerOutbox& outbox = window.Station().Outbox();
    for (int i = 1; i <= 12; ++i) {
        // The ids run from ":1" to ":12". Each page differs by its id alone, and all twelve must
        // be counted as waiting.
        const std::string id = ":" + std::to_string(i);
        outbox.Append({PagerCommandKind::kSend2, id,
                       "[send2(\"Bereitschaft\",\"Alarm\",\"\",0,\"Morlec\",\"" + id + "\",)]"});
    }
    // The outbox finds out by trying to send, which takes a moment of its own. The tick below then
    // brings its state to the window, so it must not come earlier.
    QTRY_VERIFY(outbox.GetState().unreachable);
    m_env->Tick();
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
             QStringLiteral("Tavrix nicht erreichbar - 12 Meldungen warten"));
    QCOMPARE(Lamp(), kBmpLampPagerAway);
    QVERIFY(LampShows(kBmpLampPagerAway));
    // The tray says so too, for a hidden window.
    QCOMPARE(window.TrayBitmap(), kBmpLampPagerAway);
    // The tool tip is the window's title and, on a new line, the same words as in the status line.
    QCOMPARE(
        window.TrayToolTip(),
        window.windowTitle() + QStringLiteral("\nTavrix nicht erreichbar - 12 Meldungen warten"));
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-tavrix-away")).isEmpty());

    // Back: the pages go out and the window shows the connection again.
    m_env->Tavrix().createError = S_OK;
    m_env->Tick();
    // Emptied before the next tick, so that the window reads a state with no page left and can
    // drop the count of waiting messages.
    QVERIFY(outbox.WaitDrained(10000));
    m_env->Tick();
    QCOMPARE(FindControl<QLineEdit>(&window, kIdcStatus)->text(),
             QString::fromLatin1(kWindowProject));
    QCOMPARE(Lamp(), kBmpLampActive);
    QVERIFY(LampShows(kBmpLampActive));
}

void MorlecDlgTest::settingRefusedOnAFullDiskStaysMarked() {
    // The program's folder on a disk in memory, which the test fills.
    FsMemoryBackend disk;
    std::string folder;
    // Builds the path up one part at a time, as each folder needs its parent: "/a/b" makes "/a"
    // and then "/a/b". The empty part before the first slash is skipped.
    for (const QString& part : QString::fromStdString(m_env->Folder()).split(u'/')) {
        if (part.isEmpty()) continue;
        folder += "/" + part.toStdString();
        disk.MakeFolder(folder);
    }
    // WriteFile() gives 0 for success, so a configuration that did not get onto the disk ends the
    // test here.
    QCOMPARE(disk.WriteFile(m_env->ConfigFile(),
                            std::string("[Settings]\r\nProject=") + kWindowProject + "\r\n"),
             0);
    // The environment gets the memory disk before it opens the window, so the settings are read
    // from there and later written there.
    m_env->UseFiles(disk);
    // The window goes before its disk, however the test ends.
    struct CloseFirst {
        std::unique_ptr<CWindowEnvironment>& env;
        // Declared after the disk and so destroyed before it: the window and all that may still
        // write are gone while the disk exists. It holds a reference to m_env, which cleanup()
        // then finds empty.
        ~CloseFirst() { env.reset(); }
    } closeFirst{m_env};
    m_env->RunProject();
    m_env->Engine().SetRedundancy(1);
    CMorlecDlg& window = m_env->Open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_env->Tick();
    m_env->Tick();
    auto* status = FindControl<QLineEdit>(&window, kIdcStatus);
    QCOMPARE(status->text(), QString::fromLatin1(kWindowProject));
    // The tool tip with nothing unsaved, against which the added line is compared, and which must
    // come back exactly at the end.
    const QString plainTip = window.TrayToolTip();

    // No room from here on: the file already on the disk stays readable, but each further write is
    // refused.
    disk.SetSpace(0);
    auto* coming = FindControl<QLineEdit>(&window, kIdcTxtComming);
    coming->setFocus();
    // Each of the eight keystrokes tries to store the field, yet the status below speaks of one
    // setting: refusals are counted by setting and not by attempt.
    TypeText(coming, QStringLiteral("VORSICHT"));
    // The words come from the system and may differ with its language, so they are asked for here
    // and not written into the test.
    const QString reason = QString::fromLatin1(std::strerror(ENOSPC));
    const QString marked = QStringLiteral("Einstellung nicht gespeichert: ") + reason;
    QCOMPARE(status->text(), marked);
    // The property marks the control itself, the tool tip gives the reason and the small sign in
    // the field makes it visible; all three have to appear together.
    QCOMPARE(coming->property("unstored").toBool(), true);
    QCOMPARE(coming->toolTip(), QStringLiteral("Nicht gespeichert: ") + reason);
    auto* sign = coming->findChild<QAction*>(QStringLiteral("unstoredSign"));
    QVERIFY(sign && sign->isVisible());
    // The lamp keeps showing the connection; its words add what is not stored.
    QCOMPARE(Lamp(), kBmpLampActive);
    QCOMPARE(window.TrayToolTip(), plainTip + QStringLiteral("\nEinstellung nicht gespeichert"));
    // No other control is marked.
    QVERIFY(!FindControl(&window, kIdcTxtGoing)->property("unstored").toBool());

    // The mark outlasts every note: ticks go by and the status line still says it.
    for (int i = 0; i < 2 * kNoteTicks; ++i) m_env->Tick();
    QCOMPARE(status->text(), marked);
    QVERIFY(coming->property("unstored").toBool());

    // A check box refused too: both are marked, and the status line counts them.
    auto* terminate = FindControl<QCheckBox>(&window, kIdcTerminateOnShutdown);
    QTest::mouseClick(terminate, Qt::LeftButton);
    // The box keeps what the operator chose although it could not be stored; the mark tells the
    // difference, and the tick is not taken back.
    QVERIFY(terminate->isChecked());
    QVERIFY(terminate->property("unstored").toBool());
    // A check box has no room for the sign that a line edit shows, so it carries the mark as its
    // icon.
    QVERIFY(!terminate->icon().isNull());
    QCOMPARE(status->text(), QStringLiteral("2 Einstellungen nicht gespeichert: ") + reason);
    QCOMPARE(window.TrayToolTip(),
             plainTip + QStringLiteral("\n2 Einstellungen nicht gespeichert"));
    QVERIFY(!SaveScreenshot(&window, QStringLiteral("morlec-setting-not-stored")).isEmpty());

    // Room again: the next keystroke is stored, then the click; every mark goes.
    disk.SetSpace(std::nullopt);
    // One more character stores the whole text of the field, "VORSICHT!", so the eight refused
    // keystrokes are made good with it.
    TypeText(coming, QStringLiteral("!"));
    QVERIFY(!coming->property("unstored").toBool());
    // The count has gone from two back to one: the field is stored while the check box still
    // waits, so the text for a single setting returns.
    QCOMPARE(status->text(), marked);
    // Two clicks lead from ticked to clear and back to ticked. The box ends in the state the
    // operator wanted, and the file is expected to hold 1.
    QTest::mouseClick(terminate, Qt::LeftButton);
    QTest::mouseClick(terminate, Qt::LeftButton);
    QVERIFY(!terminate->property("unstored").toBool());
    QVERIFY(terminate->icon().isNull());
    QCOMPARE(status->text(), QString::fromLatin1(kWindowProject));
    QVERIFY(!coming->property("unstored").toBool());
    QCOMPARE(coming->toolTip(), QString());
    // The sign is hidden and not deleted, so the pointer found earlier can still be used here.
    QVERIFY(!sign->isVisible());
    QCOMPARE(window.TrayToolTip(), plainTip);
    // Read from the disk and not from the window, which proves that the values really arrived in
    // the file.
    const std::optional<std::string> stored = disk.ReadFile(m_env->ConfigFile());
    QVERIFY(stored && stored->find("TxtComming=VORSICHT!\r\n") != std::string::npos);
    QVERIFY(stored->find("TerminateOnShutdown=1\r\n") != std::string::npos);
}

// The class is declared in a source file and not in a header, so the code that moc generates for
// it has to be included at the end, after the full class; without it the Q_OBJECT parts would be
// undefined when linking.
MORLEC_GUI_TEST_MAIN(MorlecDlgTest)
#include "morlecdlg_test.moc"
