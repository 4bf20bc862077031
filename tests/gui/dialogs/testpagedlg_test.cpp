// The test page dialog's wiring: its controls by name, text, mnemonic and accessible name, the
// keyboard's way to a sent page, a Standby station's refusal, Escape, and screenshots in the
// desktop's language (the test runs on a German and on an English desktop).

#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/translations.h"
#include "dialogs/testpagedlg.h"
#include "platform/qttext/uitext.h"
#include "tests/gui/guitestbase.h"
#include "wincc/winccstates.h"

namespace {

// Drives the test page dialog through its controls and the keyboard, and compares what it shows
// and what it hands over for sending. A test builds its dialog with Make, whose callback stands in
// for the real sending: it records the page in m_sent and answers with a made-up call id. The test
// then shows the dialog, finds the controls by object name and reads both the controls and m_sent.
// Expected texts are picked by English(), which asks the loaded translation, so initTestCase has
// to install the translations before a dialog is built.
struct SentPage {
    std::string recipient;
    std::string text;
};

}  // namespace

class TestTestPageDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void controls();
    void keyboardChoosesAndSends();
    void emptyTextCannotBeSent();
    void standbyRefusesWithAWordWhy();
    void withoutTavrixSaysWhy();
    void escapeCloses();

private:
    // The dialog of a station in that state with those recipients; what it sends is kept.
    std::unique_ptr<CTestPageDlg> Make(int32_t state, std::vector<std::string> recipients,
                                       bool tavrix = true);
    // Asks for one known translation instead of the locale, so the expected texts follow what was
    // really loaded. Anything but the English wording counts as German, the language of the source
    // texts.
    bool English() const { return UiText("Testruf senden") == QLatin1String("Send test page"); }
    QString Shot(QWidget* dialog, const char* name);

    // Filled by the callback that Make gives the dialog and emptied by the next Make, so a test
    // sees the pages of its own dialog alone.
    std::vector<SentPage> m_sent;
};

// Qt Test runs this once, before the first test.
void TestTestPageDlg::initTestCase() {
    InstallTranslations(*QCoreApplication::instance());
}

// The callback captures this and writes to m_sent, so the dialog must not outlive the test object;
// the tests keep it in a local unique_ptr. It reports success without a real station, which lets a
// test look at the dialog's behaviour after sending.
std::unique_ptr<CTestPageDlg> TestTestPageDlg::Make(int32_t state,
                                                    std::vector<std::string> recipients,
                                                    bool tavrix) {
    m_sent.clear();
    TestPageStation station{tavrix, std::move(recipients), state};
    return std::make_unique<CTestPageDlg>(
        station, "leitstand-1", "04.01.2027 09:30",
        [this](const std::string& recipient, const std::string& text) {
            // Stored before the id is built, so the size already counts this page: the first page
            // after Make gets an id ending in -1, the second one in -2.
            m_sent.push_back({recipient, text});
            return TestPageResult{
                TestPageRefusal::kNone,
                "Klaeranlage_SRV1:test-1799055000000-" + std::to_string(m_sent.size()), 0, ""};
        });
}

// The language goes into the name, so the German and the English run don't overwrite each other:
// "open" becomes testpage-open-en or testpage-open-de. Callers take an empty path as failure.
QString TestTestPageDlg::Shot(QWidget* dialog, const char* name) {
    const QString path = SaveScreenshot(
        dialog,
        QStringLiteral("testpage-%1-%2")
            .arg(QLatin1String(name), English() ? QStringLiteral("en") : QStringLiteral("de")));
    return path;
}

void TestTestPageDlg::controls() {
    // \xFC is the Latin-1 byte for ü. A hex escape takes in every hex digit that follows, and it
    // ends here because "l" is none.
    auto dialog = Make(kRedundancyMaster, {"Meier", "Schulz", "M\xFCller"});
    QVERIFY(ShowActive(dialog.get()));
    auto* recipient = dialog->findChild<QComboBox*>(QLatin1String(CTestPageDlg::kNameRecipient));
    auto* text = dialog->findChild<QLineEdit*>(QLatin1String(CTestPageDlg::kNameText));
    auto* callId = dialog->findChild<QLineEdit*>(QLatin1String(CTestPageDlg::kNameCallId));
    auto* note = dialog->findChild<QLabel*>(QLatin1String(CTestPageDlg::kNameNote));
    auto* send = dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameSend));
    auto* close = dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameClose));
    // findChild gives null for an unknown name, so this check comes before the first use of a
    // pointer.
    QVERIFY(recipient && text && callId && note && send && close);
    const bool english = English();
    QCOMPARE(dialog->windowTitle(),
             english ? QStringLiteral("Send test page") : QStringLiteral("Testruf senden"));
    QCOMPARE(send->text(), english ? QStringLiteral("&Send") : QStringLiteral("&Senden"));
    // The German mnemonic is the c, because "&Senden" already has the S.
    QCOMPARE(close->text(), english ? QStringLiteral("&Close") : QString::fromUtf8("S&chließen"));
    // The recipients as the server names them, Latin-1 shown right; none chosen yet.
    QCOMPARE(recipient->count(), 3);
    QCOMPARE(recipient->itemText(2), QString::fromUtf8("Müller"));
    // -1 is the combo box's index for no choice. With several recipients the user has to pick one,
    // while a single one is preselected, as emptyTextCannotBeSent shows.
    QCOMPARE(recipient->currentIndex(), -1);
    QCOMPARE(text->text(), QStringLiteral("Testruf von Morlec auf leitstand-1, 04.01.2027 09:30"));
    // The text is already filled in, so the missing recipient alone keeps the button disabled.
    QVERIFY(!send->isEnabled());
    // isHidden tells that the field itself is hidden, whatever the state of its parents. It
    // appears once there is an id to show.
    QVERIFY(callId->isHidden());
    QCOMPARE(note->text(),
             english ? QStringLiteral("Choose a recipient and check the text, then send.")
                     : QString::fromUtf8("Empfänger wählen und Text prüfen, dann senden."));
    QVERIFY(recipient->hasFocus());
    // Every control that takes input has a name for assistive tools and one mnemonic of its own.
    for (QWidget* control : {static_cast<QWidget*>(recipient), static_cast<QWidget*>(text),
                             static_cast<QWidget*>(callId), static_cast<QWidget*>(note)}) {
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    }
    // An empty list means that no letter is used twice; otherwise the message names the clashes.
    QVERIFY2(SharedMnemonics(dialog.get()).isEmpty(),
             qPrintable(SharedMnemonics(dialog.get()).join(QStringLiteral("; "))));
    // The letters come in alphabetical order. C and S belong to the two buttons in both languages;
    // the other three differ by one letter, R in English and E in German.
    QCOMPARE(MnemonicLetters(dialog.get()),
             english ? QStringLiteral("CIRST") : QStringLiteral("CEIST"));
    QVERIFY(!Shot(dialog.get(), "open").isEmpty());
}

void TestTestPageDlg::keyboardChoosesAndSends() {
    auto dialog = Make(kRedundancyMaster, {"Meier", "Schulz"});
    QVERIFY(ShowActive(dialog.get()));
    auto* send = dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameSend));
    auto* callId = dialog->findChild<QLineEdit*>(QLatin1String(CTestPageDlg::kNameCallId));
    auto* note = dialog->findChild<QLabel*>(QLatin1String(CTestPageDlg::kNameNote));
    // Down on the list chooses the first recipient, Down again the next.
    QVERIFY(PressKey(Qt::Key_Down));
    // The index goes from -1 to 0 and then to 1, which is "Schulz" and not the first entry.
    QVERIFY(PressKey(Qt::Key_Down));
    QVERIFY(send->isEnabled());
    // Enter presses the default button, "Senden"; the dialog stays open to tell what it did.
    QVERIFY(PressKey(Qt::Key_Return));
    // QCOMPARE leaves the test when it fails, so m_sent[0] below is not read from an empty vector.
    QCOMPARE(m_sent.size(), size_t{1});
    QCOMPARE(m_sent[0].recipient, std::string("Schulz"));
    QCOMPARE(m_sent[0].text, std::string("Testruf von Morlec auf leitstand-1, 04.01.2027 09:30"));
    QVERIFY(dialog->isVisible());
    QVERIFY(callId->isVisible());
    QCOMPARE(callId->text(), QStringLiteral("Klaeranlage_SRV1:test-1799055000000-1"));
    QCOMPARE(note->text(), English() ? QStringLiteral("Test page queued. Its acknowledgement shows "
                                                      "in the page log.")
                                     : QStringLiteral("Testruf eingereiht. Seine Quittung steht im "
                                                      "Rufprotokoll."));
    QVERIFY(!Shot(dialog.get(), "sent").isEmpty());
}

void TestTestPageDlg::emptyTextCannotBeSent() {
    auto dialog = Make(kRedundancySingleStation, {"Meier"});
    QVERIFY(ShowActive(dialog.get()));
    auto* text = dialog->findChild<QLineEdit*>(QLatin1String(CTestPageDlg::kNameText));
    auto* send = dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameSend));
    // One recipient is chosen at once.
    QVERIFY(send->isEnabled());
    // PressKey takes no target widget, so the field needs the focus first. Selecting everything
    // makes one Delete empty it instead of removing a single character.
    text->setFocus();
    text->selectAll();
    QVERIFY(PressKey(Qt::Key_Delete));
    QVERIFY(!send->isEnabled());
    QTest::keyClicks(text, QStringLiteral("Probe"));
    // The button follows the text in both directions: disabled once it is empty, enabled again as
    // soon as something is typed.
    QVERIFY(send->isEnabled());
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(m_sent.size(), size_t{1});
    // The page carries what the field holds at the click, not the text the dialog proposed.
    QCOMPARE(m_sent[0].text, std::string("Probe"));
}

void TestTestPageDlg::standbyRefusesWithAWordWhy() {
    // Same recipients and Tavrix setting as in keyboardChoosesAndSends; the state alone differs,
    // so the refusal can come from nothing else.
    auto dialog = Make(kRedundancyStandby, {"Meier", "Schulz"});
    QVERIFY(ShowActive(dialog.get()));
    auto* recipient = dialog->findChild<QComboBox*>(QLatin1String(CTestPageDlg::kNameRecipient));
    auto* send = dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameSend));
    auto* close = dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameClose));
    auto* note = dialog->findChild<QLabel*>(QLatin1String(CTestPageDlg::kNameNote));
    QVERIFY(!recipient->isEnabled());
    QVERIFY(!send->isEnabled());
    QVERIFY(close->hasFocus());
    QCOMPARE(note->text(), English()
                               ? QStringLiteral("This station is Standby: its partner station "
                                                "sends the pages, so no test page goes from here.")
                               : QStringLiteral("Diese Station ist Standby: Rufe sendet die "
                                                "Partnerstation, kein Testruf von hier."));
    // Enter sends a page on an active station, so it is pressed here too and must leave m_sent
    // empty.
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(m_sent.empty());
    QVERIFY(!Shot(dialog.get(), "standby").isEmpty());
}

void TestTestPageDlg::withoutTavrixSaysWhy() {
    // The state is Master, so the note can't be the Standby refusal; it has to come from the false
    // for Tavrix.
    auto dialog = Make(kRedundancyMaster, {}, false);
    QVERIFY(ShowActive(dialog.get()));
    auto* note = dialog->findChild<QLabel*>(QLatin1String(CTestPageDlg::kNameNote));
    auto* send = dialog->findChild<QPushButton*>(QLatin1String(CTestPageDlg::kNameSend));
    QVERIFY(!send->isEnabled());
    QCOMPARE(note->text(),
             English() ? QStringLiteral("Tavrix cannot be reached: no test page can be sent.")
                       : QString::fromUtf8("Tavrix ist nicht erreichbar: kein Testruf möglich."));
}

void TestTestPageDlg::escapeCloses() {
    auto dialog = Make(kRedundancyMaster, {"Meier"});
    QVERIFY(ShowActive(dialog.get()));
    QVERIFY(PressKey(Qt::Key_Escape));
    // QTRY_VERIFY keeps the event loop running until the condition holds or its timeout ends, so
    // the closing may take a few events.
    QTRY_VERIFY(!dialog->isVisible());
    // result() returns an int, so the enum value is converted to give QCOMPARE two operands of one
    // type.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_sent.empty());
}

// The Q_OBJECT class is defined in a source file, so moc's output has to be included below it;
// without that the class has no meta-object code to link.
MORLEC_GUI_TEST_MAIN(TestTestPageDlg)
#include "testpagedlg_test.moc"
