// The preselection dialog's wiring: its controls by id, text and place, the filters applied
// by Enter, by "&Anwenden" and by the class box, the switch for selected messages, "alle"
// and "keine", the sort by heading, OK and "Abbrechen", the resize rules, the item model
// under QAbstractItemModelTester, and a screenshot with a plant's catalogue.

#include <memory>
#include <string>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include "config/profile.h"
#include "tests/support/systemfiles.h"
#include "config/settings.h"
#include "dialogs/dialogunits.h"
#include "dialogs/preselectdlg.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowfit.h"
#include "tests/support/plantcatalogue.h"
#include "tests/support/plantrecords.h"
#include "tests/support/tempfolder.h"

namespace {

// Passed to ReadString as the default, so a result equal to it means the key is absent. An empty
// default could not be told apart from a key stored with an empty value.
constexpr const char* kMissing = "<missing>";

// The name goes through Latin1 because the source literal is UTF-8 while the program's text is
// Latin-1: the "ö" of "Störung" is two bytes in the literal and one byte in m_strName.
CWinCCClass MakeClass(uint32_t number, const char* name) {
    CWinCCClass cls;
    cls.m_nNumber = number;
    cls.m_strName = Latin1(name);
    return cls;
}

// The plant's record of a text written in UTF-8.
CWinCCAlarm MakeAlarm(int32_t number, uint16_t classNumber, const char* text, bool active) {
    // The leading :: picks the function from plantrecords.h. Without it the lookup would stop at
    // this namespace's own MakeAlarm, which takes a const char* and so cannot accept the
    // std::string.
    return ::MakeAlarm(number, classNumber, Latin1(text), active);
}

}  // namespace

// QTest runs the private slots as tests, with init() before and cleanup() after every test and
// every data row, so each starts with a new folder, settings file and catalogue. A test changes
// the catalogue or the profile first, then calls Open(), then drives the dialog through its
// controls and its item model. What OK hands back is read from m_alarms, what the filters store is
// read from the file with ReadKey().
class TestPreselectDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // A slot named like a test with _data added fills the table for that test, which then runs
    // once per row and picks up the row's values with QFETCH.
    void controls_data();
    void controls();
    void headingsAndFirstFill();
    void openingStoresTheFilters();
    void enterAppliesTheFilters();
    void anwendenAppliesTheFilters();
    void classBoxFilters();
    void classFromProfileThatNoEntryBeginsWith();
    void onlySelectedShowsCheckedRows();
    void checkBoxesToggleByClickAndSpace();
    void alleAndKeineActOnShownRowsOnly();
    void headingSortsOnceAscending();
    void headingShowsTheSortColumn();
    void filterFrameClearsItsControls();
    void classNameBeyondLatin1KeepsItsLatin1Part();
    void tabOrderFollowsTheLayout();
    void followsTheFontInUse();
    void labelsStandClearOfTheirFields_data();
    void labelsStandClearOfTheirFields();
    void filterFieldsNameTheirWildcards();
    void smallestSizeKeepsFiltersAndCountLine();
    void okHandsBackTheSelection();
    void abbrechenLeavesTheCatalogue();
    void resizeKeepsTheRules();
    void columnsShowHeadingsAndEntriesWhole_data();
    void columnsShowHeadingsAndEntriesWhole();
    void narrowWindowWrapsTheFilters_data();
    void narrowWindowWrapsTheFilters();
    void itemModelUnderTester();
    void screenshot();

private:
    // Makes the dialog over the small catalogue (or over alarms) and shows it active.
    void Open();
    // Valid only after Open(), since m_dlg is null before it. The same holds for Model() and for
    // the helpers built on it.
    QTreeView* List() const { return FindControl<QTreeView>(m_dlg.get(), CPreselectDlg::kIdList); }
    QAbstractItemModel* Model() const { return List()->model(); }
    // The number texts of the rows in display order.
    QStringList ShownNumbers() const;
    // The number must be in alarms, as the result of Find is used without a check. Given m_alarms,
    // this shows what the dialog has handed back, not the marks in its list.
    bool IsRecordActive(const CWinCCAlarmArray& alarms, int32_t number) const {
        return alarms.Find(number)->m_bActive != 0;
    }
    // Reads the config file through a CProfile of its own, independent of m_settings and of the
    // open dialog. A key that a filter of "*" has removed comes back as kMissing.
    std::string ReadKey(const char* key) const {
        return CProfile(TestSystemFiles(), m_settings->GetConfigFile())
            .ReadString("Preselect", key, kMissing);
    }
    // Clicks the heading with the mouse as an operator would, so the header's own handling of the
    // click is tested along with the sort.
    void ClickHeading(int column);

    // The members stand in the order of their dependence: the settings use a file in the folder,
    // the filter store uses the settings, the dialog uses the store and both arrays. Destruction
    // runs in reverse, so the dialog goes first even without cleanup().
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<CMorlecSettings> m_settings;
    std::unique_ptr<CSettingsFilterStore> m_filters;
    CWinCCClassArray m_classes;
    // The dialog gets this array when it is made and writes the marks into it on OK, so it must
    // live as long as the dialog.
    CWinCCAlarmArray m_alarms;
    std::unique_ptr<CPreselectDlg> m_dlg;
};

void TestPreselectDlg::init() {
    m_folder = std::make_unique<TempFolder>("morlec-preselectdlg");
    // A failed check in init() makes QTest skip the test function, so no test runs without its
    // folder.
    QVERIFY(m_folder->Valid());
    m_settings =
        std::make_unique<CMorlecSettings>(TestSystemFiles(), m_folder->Path() + "/morlec.cfg");
    m_filters = std::make_unique<CSettingsFilterStore>(*m_settings);
    m_classes = CWinCCClassArray();
    // The class numbers deliberately disagree with the alphabet: by number the order is Störung,
    // Warnung, Alarm, by name it is Alarm, Störung, Warnung. That is how the tests tell the sort
    // of the class column from the order of the class box.
    m_classes.Add(MakeClass(1, "Störung"));
    m_classes.Add(MakeClass(2, "Warnung"));
    m_classes.Add(MakeClass(3, "Alarm"));
    m_alarms.RemoveAll();
    // The numbers go in as 1, 10, 123, 21, 5, which is their order as texts. The list must show 1,
    // 5, 10, 21, 123, so neither the order of adding nor a comparison of texts would pass. Records
    // 10 and 21 are active, the "2 ausgewählt" of the count line.
    m_alarms.Add(MakeAlarm(1, 1, "Motor", false));
    m_alarms.Add(MakeAlarm(10, 3, "Motorschutz", true));
    m_alarms.Add(MakeAlarm(123, 2, "Der Motor läuft", false));
    m_alarms.Add(MakeAlarm(21, 2, "Pumpe", true));
    m_alarms.Add(MakeAlarm(5, 3, "Druck 1.5 bar", false));
}

void TestPreselectDlg::cleanup() {
    // The reverse of init(): each object goes before the one it was built on, and the folder last,
    // when nothing uses the config file in it any more.
    m_dlg.reset();
    m_filters.reset();
    m_settings.reset();
    m_folder.reset();
}

void TestPreselectDlg::Open() {
    // The dialog takes classes, alarms and stored filters as they are now, so a test must change
    // them before this call. On a second call the new dialog is built before the assignment
    // deletes the old one; a test that wants the old one gone first resets m_dlg itself.
    m_dlg = std::make_unique<CPreselectDlg>(m_classes, m_alarms, *m_filters);
    // A failure here ends Open() only; the calling test is marked as failed but goes on.
    QVERIFY(ShowActive(m_dlg.get()));
}

// Reads column 0 of the model from top to bottom. The model has rows only for the messages that
// pass the filters, so the result covers both which rows are shown and their order.
QStringList TestPreselectDlg::ShownNumbers() const {
    QStringList numbers;
    for (int row = 0; row < Model()->rowCount(); ++row)
        numbers.append(Model()->index(row, 0).data().toString());
    return numbers;
}

void TestPreselectDlg::ClickHeading(int column) {
    QHeaderView* header = List()->header();
    // The middle of the section keeps clear of its edges, where a press would start a change of
    // the column width. The position is relative to the viewport, so the click has to go to
    // header->viewport() and not to the header.
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

void TestPreselectDlg::controls_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // In dialog units, as in the template, not in pixels. controls() converts them with the
    // dialog's font, so the rows hold for whatever font the tests run with.
    QTest::addColumn<QRect>("place");
    QTest::newRow("list") << CPreselectDlg::kIdList << "QTreeView"
                          << "" << QRect(4, 52, 416, 276);
    QTest::newRow("text filter") << CPreselectDlg::kIdFilterText << "QLineEdit"
                                 << "" << QRect(48, 12, 168, 14);
    QTest::newRow("apply") << CPreselectDlg::kIdApply << "QPushButton"
                           << "&Anwenden" << QRect(216, 12, 44, 14);
    QTest::newRow("class box") << CPreselectDlg::kIdFilterClass << "QComboBox"
                               << "" << QRect(296, 12, 116, 14);
    QTest::newRow("only selected") << CPreselectDlg::kIdOnlySelected << "QCheckBox"
                                   << "Nur ausge&wählte Meldungen" << QRect(296, 32, 116, 10);
    QTest::newRow("number filter") << CPreselectDlg::kIdFilterNumber << "QLineEdit"
                                   << "" << QRect(48, 28, 168, 14);
    QTest::newRow("alle") << CPreselectDlg::kIdCheckAll << "QPushButton"
                          << "alle" << QRect(4, 332, 28, 14);
    QTest::newRow("keine") << CPreselectDlg::kIdCheckNone << "QPushButton"
                           << "keine" << QRect(36, 332, 28, 14);
    // "Static" is the text from before the start. Once the dialog is shown, the count line
    // replaces it, as headingsAndFirstFill() checks.
    QTest::newRow("count line") << CPreselectDlg::kIdCount << "QLabel"
                                << "Static" << QRect(72, 332, 160, 12);
    QTest::newRow("OK") << CPreselectDlg::kIdOk << "QPushButton"
                        << "OK" << QRect(312, 332, 50, 14);
    QTest::newRow("Abbrechen") << CPreselectDlg::kIdCancel << "QPushButton"
                               << "Abbrechen" << QRect(368, 332, 50, 14);
}

void TestPreselectDlg::controls() {
    QFETCH(int, id);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    // Before its start the dialog stands as the template has it.
    CPreselectDlg dlg(m_classes, m_alarms, *m_filters);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Vorauswahl der Meldungen"));
    // Looked up as a plain QWidget, so that a control of the wrong kind is still found and the
    // next check can name its class instead of reporting it as absent.
    QWidget* control = FindControl<QWidget>(&dlg, id);
    QVERIFY(control);
    // inherits() also accepts derived classes, so the dialog may use its own subclass of, say,
    // QLineEdit.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    // Only buttons and labels have their text compared. For the list, the edit fields and the
    // class box the text column is empty and goes unused.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), text);
    if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), text);
    const CDialogUnits units(dlg.font());
    QCOMPARE(control->geometry(),
             units.ToPixels(place.x(), place.y(), place.width(), place.height()));
    QCOMPARE(dlg.size(), QSize(units.X(426), units.Y(353)));
}

void TestPreselectDlg::headingsAndFirstFill() {
    Open();
    QCOMPARE(Model()->columnCount(), 3);
    QCOMPARE(Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nummer"));
    QCOMPARE(Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Text"));
    QCOMPARE(Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Klasse"));
    // Sorted by number; the class column shows the class's name, Latin-1 made readable.
    QCOMPARE(ShownNumbers(), QStringList({"1", "5", "10", "21", "123"}));
    QCOMPARE(Model()->index(0, 2).data().toString(), QStringLiteral("Störung"));
    QCOMPARE(Model()->index(4, 1).data().toString(), QStringLiteral("Der Motor läuft"));
    // Row 2 is message 10, active in the catalogue; row 0 is message 1, which is not. The check
    // state belongs to column 0.
    QCOMPARE(Model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(Model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The line begins with a blank. It counts the rows shown, then the records in the catalogue,
    // then the marked records whether shown or not.
    QCOMPARE(FindControl<QLabel>(m_dlg.get(), CPreselectDlg::kIdCount)->text(),
             QString::fromUtf8(" 5 von 5 Meldungen, 2 ausgewählt"));
    // The start has already applied the filters, so the fields hold nothing new and the button
    // stays disabled until one of them changes.
    QVERIFY(!FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply)->isEnabled());
    QVERIFY(!FindControl<QCheckBox>(m_dlg.get(), CPreselectDlg::kIdOnlySelected)->isChecked());
    auto* box = FindControl<QComboBox>(m_dlg.get(), CPreselectDlg::kIdFilterClass);
    // "*" for every class comes first, then the three names in alphabetical order, which puts
    // "Warnung" at index 3.
    QCOMPARE(box->count(), 4);
    QCOMPARE(box->itemText(0), QStringLiteral("*"));
    QCOMPARE(box->itemText(3), QStringLiteral("Warnung"));
    QCOMPARE(box->currentIndex(), 0);
}

void TestPreselectDlg::openingStoresTheFilters() {
    // Written before Open(), as the dialog reads its filters at the start. m_settings exists since
    // init(), so the values must reach the dialog even though they came into the file after it was
    // made.
    CProfile profile(TestSystemFiles(), m_settings->GetConfigFile());
    QVERIFY(profile.WriteString("Preselect", "FilterNumber", "  1*  "));
    QVERIFY(profile.WriteString("Preselect", "FilterText", "*"));
    QVERIFY(profile.WriteString("Preselect", "FilterClass", "Warnung"));
    Open();
    QCOMPARE(FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterNumber)->text(),
             QStringLiteral("1*"));
    QCOMPARE(FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterText)->text(),
             QStringLiteral("*"));
    QCOMPARE(FindControl<QComboBox>(m_dlg.get(), CPreselectDlg::kIdFilterClass)->currentText(),
             QStringLiteral("Warnung"));
    // The filters are combined: "1*" leaves 1, 10 and 123, "Warnung" leaves 21 and 123, and only
    // 123 passes both.
    QCOMPARE(ShownNumbers(), QStringList({"123"}));
    // The marked messages 10 and 21 are both hidden here and still count as selected.
    QCOMPARE(FindControl<QLabel>(m_dlg.get(), CPreselectDlg::kIdCount)->text(),
             QString::fromUtf8(" 1 von 5 Meldungen, 2 ausgewählt"));
    QVERIFY(!FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply)->isEnabled());
    // The start applied the number and text filters: the trimmed number is stored, the "*"
    // of the text removed its key. The class filter stays as read until the box changes.
    QCOMPARE(ReadKey("FilterNumber"), std::string("1*"));
    QCOMPARE(ReadKey("FilterText"), std::string(kMissing));
    QCOMPARE(ReadKey("FilterClass"), std::string("Warnung"));
}

void TestPreselectDlg::enterAppliesTheFilters() {
    Open();
    auto* number = FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterNumber);
    auto* apply = FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply);
    // The field shows the "*" of the start; the operator selects it and types over it.
    QCOMPARE(number->text(), QStringLiteral("*"));
    number->setFocus();
    number->selectAll();
    // Typed key by key into the focused field, as an operator would, so the button has to be
    // enabled by the field's own change signal.
    QTest::keyClicks(number, "1*");
    QVERIFY(apply->isEnabled());
    // Until applied the list stays as it was.
    QCOMPARE(ShownNumbers().size(), 5);
    QVERIFY(PressKey(Qt::Key_Return));
    // "1*" asks for numbers that begin with 1. Message 21 contains a 1 but does not begin with it,
    // so it drops out along with 5.
    QCOMPARE(ShownNumbers(), QStringList({"1", "10", "123"}));
    QVERIFY(!apply->isEnabled());
    QCOMPARE(ReadKey("FilterNumber"), std::string("1*"));

    auto* text = FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterText);
    text->setFocus();
    text->selectAll();
    // With a star on both sides the word may stand anywhere: "Motor", "Motorschutz" and "Der Motor
    // läuft" all match, and their numbers 1, 10 and 123 also pass the number filter still in
    // force.
    QTest::keyClicks(text, "*Motor*");
    // Key_Enter is the key of the number pad, a different code from Key_Return; both must apply
    // the filters.
    QVERIFY(PressKey(Qt::Key_Enter));
    QCOMPARE(ShownNumbers(), QStringList({"1", "10", "123"}));
    text->clear();
    // Without a wildcard the filter must match the whole text, so "Motorschutz" and "Der Motor
    // läuft" drop out and only message 1 is left.
    QTest::keyClicks(text, "Motor");
    QVERIFY(PressKey(Qt::Key_Return));
    QCOMPARE(ShownNumbers(), QStringList({"1"}));
    QCOMPARE(FindControl<QLabel>(m_dlg.get(), CPreselectDlg::kIdCount)->text(),
             QString::fromUtf8(" 1 von 5 Meldungen, 2 ausgewählt"));
    // Return in a dialog normally presses the default button. In a filter field it must only apply
    // the filters and leave the dialog open.
    QVERIFY(m_dlg->isVisible());
}

void TestPreselectDlg::anwendenAppliesTheFilters() {
    Open();
    auto* text = FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterText);
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "*1.5*");
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply),
                      Qt::LeftButton);
    // Only "Druck 1.5 bar", the text of message 5, contains 1.5.
    QCOMPARE(ShownNumbers(), QStringList({"5"}));
    // A field of blanks counts as "*" and removes the key again.
    text->setText("   ");
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply),
                      Qt::LeftButton);
    QCOMPARE(ShownNumbers().size(), 5);
    QCOMPARE(ReadKey("FilterText"), std::string(kMissing));
}

void TestPreselectDlg::classBoxFilters() {
    Open();
    auto* box = FindControl<QComboBox>(m_dlg.get(), CPreselectDlg::kIdFilterClass);
    box->setFocus();
    // From "*" one entry down is "Alarm", the box's first name in its own order.
    QVERIFY(PressKey(Qt::Key_Down));
    QCOMPARE(box->currentText(), QStringLiteral("Alarm"));
    // The class box filters at once, without "&Anwenden": messages 5 and 10 are the ones with
    // class 3, "Alarm". The choice is stored at the same moment.
    QCOMPARE(ShownNumbers(), QStringList({"5", "10"}));
    QCOMPARE(ReadKey("FilterClass"), std::string("Alarm"));
    QVERIFY(PressKey(Qt::Key_Down));
    QCOMPARE(box->currentText(), QStringLiteral("Störung"));
    QCOMPARE(ShownNumbers(), QStringList({"1"}));
    // The profile holds the name as program text, so the expected value has to be Latin-1 too; the
    // UTF-8 literal would differ in the bytes of the "ö".
    QCOMPARE(ReadKey("FilterClass"), Latin1("Störung"));
    // Home goes back to the first entry, "*", which shows every class again and removes the stored
    // key instead of writing a star.
    QVERIFY(PressKey(Qt::Key_Home));
    QCOMPARE(ShownNumbers().size(), 5);
    QCOMPARE(ReadKey("FilterClass"), std::string(kMissing));
}

void TestPreselectDlg::classFromProfileThatNoEntryBeginsWith() {
    QVERIFY(CProfile(TestSystemFiles(), m_settings->GetConfigFile())
                .WriteString("Preselect", "FilterClass", "Z"));
    Open();
    // A stored class that fits no entry leaves the box on "*", so the operator sees the whole
    // catalogue and not an empty list.
    QCOMPARE(FindControl<QComboBox>(m_dlg.get(), CPreselectDlg::kIdFilterClass)->currentIndex(), 0);
    QCOMPARE(ShownNumbers().size(), 5);
}

void TestPreselectDlg::onlySelectedShowsCheckedRows() {
    Open();
    auto* onlySelected = FindControl<QCheckBox>(m_dlg.get(), CPreselectDlg::kIdOnlySelected);
    // The switch acts at once, with no need for "&Anwenden", and a second click brings the hidden
    // rows back.
    QTest::mouseClick(onlySelected, Qt::LeftButton);
    QVERIFY(onlySelected->isChecked());
    QCOMPARE(ShownNumbers(), QStringList({"10", "21"}));
    QCOMPARE(FindControl<QLabel>(m_dlg.get(), CPreselectDlg::kIdCount)->text(),
             QString::fromUtf8(" 2 von 5 Meldungen, 2 ausgewählt"));
    QTest::mouseClick(onlySelected, Qt::LeftButton);
    QCOMPARE(ShownNumbers().size(), 5);
}

void TestPreselectDlg::checkBoxesToggleByClickAndSpace() {
    Open();
    QTreeView* list = List();
    // A click on the check box of row 0 ("1").
    QStyleOptionViewItem option;
    // The place of the check box depends on the style, so the style is asked for it with an option
    // like the one the view paints with. Without HasCheckIndicator it would reserve no room for a
    // box.
    option.initFrom(list);
    option.rect = list->visualRect(Model()->index(0, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("1");
    const QRect check =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    // visualRect() gives viewport coordinates, so the click goes to the viewport. The text beside
    // the box is no substitute for it: a click there selects the row without toggling the mark.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, check.center());
    QCOMPARE(Model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The space bar toggles the current row, whichever of its cells has the focus.
    list->setFocus();
    // The current cell is in the text column of row 1, message 5, while the check state is in
    // column 0. The key must therefore act on the row and not on the cell.
    list->setCurrentIndex(Model()->index(1, 1));
    QVERIFY(PressKey(Qt::Key_Space));
    QCOMPARE(Model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The second press takes the mark off again, so after OK message 1 is active through the click
    // and message 5 is not.
    QVERIFY(PressKey(Qt::Key_Space));
    QCOMPARE(Model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdOk), Qt::LeftButton);
    QVERIFY(IsRecordActive(m_alarms, 1));
    QVERIFY(!IsRecordActive(m_alarms, 5));
}

void TestPreselectDlg::alleAndKeineActOnShownRowsOnly() {
    Open();
    auto* number = FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterNumber);
    // setText() changes the field from code and sends textChanged but not textEdited. The button
    // has to react to this too, since a click on a disabled button would do nothing.
    number->setText("1*");
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply),
                      Qt::LeftButton);
    QCOMPARE(ShownNumbers(), QStringList({"1", "10", "123"}));
    auto* count = FindControl<QLabel>(m_dlg.get(), CPreselectDlg::kIdCount);
    // The two marks are message 10, which is shown, and message 21, which the number filter hides.
    QCOMPARE(count->text(), QString::fromUtf8(" 3 von 5 Meldungen, 2 ausgewählt"));
    // Marks 1, 10 and 123. With the hidden 21, which was marked before, that makes 4.
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdCheckAll),
                      Qt::LeftButton);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(Model()->index(row, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The marks are counted over every record, the hidden 21 included; the rows stay 3.
    QCOMPARE(count->text(), QString::fromUtf8(" 3 von 5 Meldungen, 4 ausgewählt"));
    // Takes the marks off the three shown rows only, so the count falls from 4 to 1, the hidden
    // 21.
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdCheckNone),
                      Qt::LeftButton);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(Model()->index(row, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(count->text(), QString::fromUtf8(" 3 von 5 Meldungen, 1 ausgewählt"));
    // The name for screen readers is the same sentence without the leading blank.
    QCOMPARE(count->accessibleName(), QString::fromUtf8("3 von 5 Meldungen, 1 ausgewählt"));
    // One mark set by a click on its box counts at once.
    const QModelIndex first = Model()->index(0, 0);
    QVERIFY(Model()->setData(first, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(count->text(), QString::fromUtf8(" 3 von 5 Meldungen, 2 ausgewählt"));
    // Takes the mark off message 1 again, so that after OK only the hidden 21 may be active.
    QVERIFY(Model()->setData(first, Qt::Unchecked, Qt::CheckStateRole));
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdOk), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(!IsRecordActive(m_alarms, 1));
    QVERIFY(!IsRecordActive(m_alarms, 10));
    QVERIFY(!IsRecordActive(m_alarms, 123));
    // The hidden record 21 kept its mark.
    QVERIFY(IsRecordActive(m_alarms, 21));
}

void TestPreselectDlg::headingSortsOnceAscending() {
    Open();
    ClickHeading(2);
    // By class number: Störung (1), Warnung (2), Alarm (3), not by the names; within a
    // class the rows keep their order.
    QCOMPARE(ShownNumbers(), QStringList({"1", "21", "123", "5", "10"}));
    // A second click on the same heading must not turn the order round; the sort is always
    // ascending.
    ClickHeading(2);
    QCOMPARE(ShownNumbers(), QStringList({"1", "21", "123", "5", "10"}));
    // By text: "Der Motor läuft", "Druck 1.5 bar", "Motor", "Motorschutz", "Pumpe", which gives
    // 123, 5, 1, 10, 21.
    ClickHeading(1);
    QCOMPARE(ShownNumbers(), QStringList({"123", "5", "1", "10", "21"}));
    ClickHeading(0);
    QCOMPARE(ShownNumbers(), QStringList({"1", "5", "10", "21", "123"}));
}

void TestPreselectDlg::headingShowsTheSortColumn() {
    Open();
    QHeaderView* header = List()->header();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same heading changes nothing, so the arrow stays as it is.
    for (int click = 0; click < 2; ++click) {
        // On its own a QHeaderView flips its arrow when the section it already marks is clicked
        // again. The list does not change its order then, so the arrow has to stay ascending to
        // match it.
        ClickHeading(1);
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }
    ClickHeading(2);
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void TestPreselectDlg::filterFrameClearsItsControls() {
    Open();
    auto* group = m_dlg->findChild<QGroupBox*>();
    QVERIFY(group);
    // The frame's top line shows above the first row of filter controls, not behind them.
    for (int id :
         {CPreselectDlg::kIdFilterText, CPreselectDlg::kIdApply, CPreselectDlg::kIdFilterClass}) {
        QWidget* control = FindControl(m_dlg.get(), id);
        const int line = GroupFrameTop(m_dlg.get(), group, control->geometry().center().x());
        // The frame line must lie within the group and leave at least one free pixel row above the
        // control: with a control at y 20 the line may be at 18 at the lowest.
        QVERIFY2(line >= group->y() && line < control->y() - 1, qPrintable(control->objectName()));
    }
}

void TestPreselectDlg::classNameBeyondLatin1KeepsItsLatin1Part() {
    // Class 5 of the example plant, "Grenzwert Ω→∞", as the runtime hands it over.
    const std::vector<unsigned char> record = ClassRecord(5, u"Grenzwert \u03A9\u2192\u221E");
    m_classes.Add(CWinCCClass(record.data()));
    m_alarms.Add(MakeAlarm(77, 5, "Füllstand hoch", false));
    Open();
    auto* box = FindControl<QComboBox>(m_dlg.get(), CPreselectDlg::kIdFilterClass);
    const int entry = box->findText(QStringLiteral("Grenzwert ???"));
    // findText() returns -1 when nothing matches, and 0 is the "*" entry, so a real class must be
    // above 0.
    QVERIFY(entry > 0);
    box->setCurrentIndex(entry);
    // setCurrentIndex() from code does not send activated(), which Qt keeps for a choice made by
    // the user. The test sends it itself so that the choice takes effect as an operator's would.
    emit box->activated(entry);
    QCOMPARE(ShownNumbers(), QStringList({"77"}));
    QCOMPARE(Model()->index(0, 2).data().toString(), QStringLiteral("Grenzwert ???"));
    QCOMPARE(ReadKey("FilterClass"), std::string("Grenzwert ???"));
    // Opened again, the class filter is still that class.
    m_dlg.reset();
    Open();
    // The stored text has the question marks too, so it must still match the entry it was taken
    // from, and the question marks must not lead to some other class.
    QCOMPARE(FindControl<QComboBox>(m_dlg.get(), CPreselectDlg::kIdFilterClass)->currentText(),
             QStringLiteral("Grenzwert ???"));
    QCOMPARE(ShownNumbers(), QStringList({"77"}));
}

void TestPreselectDlg::tabOrderFollowsTheLayout() {
    Open();
    QWidget* first = FindControl(m_dlg.get(), CPreselectDlg::kIdFilterText);
    QVERIFY(first->hasFocus());
    // Top to bottom, left to right within a row.
    const QStringList expected = {"1032", "1035", "1034", "1038", "1042",
                                  "1021", "1028", "1030", "1",    "2"};
    // Apply is disabled after the first fill and so no stop of the key; enabled, it is.
    FindControl(m_dlg.get(), CPreselectDlg::kIdApply)->setEnabled(true);
    // The expected entries are object names, that is the control ids written as decimal text, the
    // same names FindControl searches for.
    QCOMPARE(TabOrder(first), expected);
    // No two controls may claim the same Alt key, or pressing it would only move between them
    // instead of acting on one.
    QVERIFY(SharedMnemonics(m_dlg.get()).isEmpty());
}

void TestPreselectDlg::followsTheFontInUse() {
    QFont font = QApplication::font();
    font.setPointSize(11);
    const QFont before = QApplication::font();
    // Set before Open(), because the dialog lays itself out from the font in use when it is made.
    QApplication::setFont(font);
    Open();
    QApplication::setFont(before);
    // The application already has its old font back at this point, so the size of 11 must be held
    // by the dialog itself.
    QCOMPARE(m_dlg->font().pointSize(), 11);
    const CDialogUnits units(font);
    QCOMPARE(m_dlg->size(), QSize(units.X(426), units.Y(353)));
    QCOMPARE(FindControl(m_dlg.get(), CPreselectDlg::kIdFilterText)->geometry(),
             units.ToPixels(48, 12, 168, 14));
}

void TestPreselectDlg::labelsStandClearOfTheirFields_data() {
    QTest::addColumn<int>("points");
    // 0 stands for the font as it is. The test then leaves the application font alone, as a size
    // of 0 points is not valid.
    QTest::newRow("default font") << 0;
    QTest::newRow("9 pt") << 9;
    QTest::newRow("13 pt") << 13;
    QTest::newRow("16 pt") << 16;
}

void TestPreselectDlg::labelsStandClearOfTheirFields() {
    QFETCH(int, points);
    const QFont before = QApplication::font();
    if (points > 0) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    Open();
    // Put back before the first check: a failed check leaves the function at once, and the font
    // would otherwise stay changed for the tests that follow.
    QApplication::setFont(before);
    const CDialogUnits units(m_dlg->font());
    // Each filter label's text ends at least two dialog units before its field.
    const QList<QLabel*> labels = m_dlg->findChildren<QLabel*>();
    int checked = 0;
    for (const QLabel* label : labels) {
        // Only a label with a buddy names a field; the count line, also a QLabel, has none to keep
        // clear of.
        if (!label->buddy()) continue;
        ++checked;
        QString text = label->text();
        // The ampersand marks the Alt key and is not drawn, so it must not add to the measured
        // width.
        text.remove(QLatin1Char('&'));
        // Measures the text and not the label, since a label's rectangle can be narrower than its
        // text and would then hide that the caption is cut or runs into the field.
        const int textEnd = label->x() + label->fontMetrics().horizontalAdvance(text);
        QVERIFY2(textEnd + units.X(2) <= label->buddy()->x(),
                 qPrintable(QStringLiteral("%1 ends at %2, its field begins at %3")
                                .arg(text)
                                .arg(textEnd)
                                .arg(label->buddy()->x())));
    }
    // Keeps the loop from passing without checking anything: the text, number and class fields
    // each need a label with its buddy set.
    QCOMPARE(checked, 3);
}

void TestPreselectDlg::filterFieldsNameTheirWildcards() {
    Open();
    // Both fields say that a filter matches the whole text unless it has a wildcard.
    const struct {
        int id;
        const char* example;
    } kFields[] = {{CPreselectDlg::kIdFilterText, "\"*Pumpe*\""},
                   {CPreselectDlg::kIdFilterNumber, "\"1*\""}};
    for (const auto& field : kFields) {
        auto* edit = FindControl<QLineEdit>(m_dlg.get(), field.id);
        QVERIFY(edit);
        const QString tip = edit->toolTip();
        // Looks only for fragments about each wildcard, so the rest of the wording may change
        // without breaking the test.
        QVERIFY2(tip.contains(QStringLiteral("* steht")) && tip.contains(QStringLiteral("? f")),
                 qPrintable(tip));
        QVERIFY2(tip.contains(QLatin1String(field.example)), qPrintable(tip));
        // The same hint must be there for screen readers, which cannot rely on a tool tip that
        // appears under the mouse.
        QCOMPARE(edit->accessibleDescription(), tip);
    }
}

void TestPreselectDlg::smallestSizeKeepsFiltersAndCountLine() {
    Open();
    // Asks for less than the dialog allows, so Qt holds it at the minimum size. The window system
    // may apply a new size later, hence the waiting comparison.
    m_dlg->resize(320, 220);
    QTRY_COMPARE(m_dlg->size(), m_dlg->minimumSize());
    // Proves that the request really was below the limit; otherwise the test would look at an
    // ordinary size.
    QVERIFY(m_dlg->minimumSize().width() > 320);
    // The filter group is whole, the list keeps some rows, and OK stays clear of the count.
    const QRect inside = m_dlg->rect();
    QVERIFY(inside.contains(m_dlg->findChild<QGroupBox*>()->geometry()));
    const QRect count = FindControl(m_dlg.get(), CPreselectDlg::kIdCount)->geometry();
    const QRect ok = FindControl(m_dlg.get(), CPreselectDlg::kIdOk)->geometry();
    QVERIFY(!count.intersects(ok));
    // Measured by the height of the first row, so the rule holds for every font: more than three
    // rows' worth of list must remain, heading included.
    QVERIFY(List()->height() > 3 * List()->sizeHintForRow(0));
    QVERIFY(!SaveScreenshot(m_dlg.get(), QStringLiteral("preselectdlg-smallest")).isEmpty());
}

void TestPreselectDlg::okHandsBackTheSelection() {
    Open();
    QVERIFY(Model()->setData(Model()->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // Not yet: the dialog works on its copy.
    QVERIFY(!IsRecordActive(m_alarms, 1));
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdOk), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(!m_dlg->isVisible());
    QVERIFY(IsRecordActive(m_alarms, 1));
    // Message 10 was active before and nobody touched it, so OK must hand back old marks together
    // with the new one.
    QVERIFY(IsRecordActive(m_alarms, 10));
}

void TestPreselectDlg::abbrechenLeavesTheCatalogue() {
    Open();
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdCheckAll),
                      Qt::LeftButton);
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdCancel),
                      Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QVERIFY(!m_dlg->isVisible());
    // Of the five messages, 1 and 5 were inactive at the start and were marked by "alle"; after
    // cancelling they must be inactive in m_alarms still.
    QVERIFY(!IsRecordActive(m_alarms, 1));
    QVERIFY(!IsRecordActive(m_alarms, 5));
    // Escape cancels as well.
    Open();
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdCheckAll),
                      Qt::LeftButton);
    // The key goes to the control with the focus and must get from there to the dialog, which
    // treats it like "Abbrechen".
    QVERIFY(PressKey(Qt::Key_Escape));
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QVERIFY(!IsRecordActive(m_alarms, 123));
}

void TestPreselectDlg::resizeKeepsTheRules() {
    Open();
    const CDialogUnits units(m_dlg->font());
    const int mx = units.MarginX();
    const int my = units.MarginY();
    // Taken before the resize, as the filter frame and the number field must be in the same place
    // with the same size afterwards.
    const QRect filterGroupBefore = m_dlg->findChild<QGroupBox*>()->geometry();
    const QRect numberBefore =
        FindControl<QWidget>(m_dlg.get(), CPreselectDlg::kIdFilterNumber)->geometry();
    const int numberWidth = List()->columnWidth(0);
    const int classWidth = List()->columnWidth(2);
    m_dlg->resize(1000, 700);
    QTRY_COMPARE(m_dlg->size(), QSize(1000, 700));
    auto geometry = [this](int id) { return FindControl<QWidget>(m_dlg.get(), id)->geometry(); };
    const QRect all = geometry(CPreselectDlg::kIdCheckAll);
    const QRect none = geometry(CPreselectDlg::kIdCheckNone);
    const QRect count = geometry(CPreselectDlg::kIdCount);
    const QRect ok = geometry(CPreselectDlg::kIdOk);
    const QRect cancel = geometry(CPreselectDlg::kIdCancel);
    const QRect list = geometry(CPreselectDlg::kIdList);
    QCOMPARE(all.x(), mx);
    // The button row ends two margins above the lower edge, both for the buttons on the left and
    // for OK and "Abbrechen" on the right.
    QCOMPARE(all.y() + all.height(), 700 - 2 * my);
    QCOMPARE(none.x(), all.x() + all.width() + mx);
    QCOMPARE(none.size(), all.size());
    QCOMPARE(count.x(), none.x() + none.width() + mx);
    QCOMPARE(count.height(), all.height());
    // Laid out from the right edge inwards: "Abbrechen" ends one margin from the edge, and OK ends
    // one margin before "Abbrechen".
    QCOMPARE(cancel.x() + cancel.width(), 1000 - mx);
    QCOMPARE(cancel.y() + cancel.height(), 700 - 2 * my);
    QCOMPARE(cancel.size(), ok.size());
    QCOMPARE(ok.x() + ok.width(), cancel.x() - mx);
    QCOMPARE(ok.y(), cancel.y());
    QCOMPARE(list.topLeft(), units.ToPixels(4, 52, 416, 276).topLeft());
    QCOMPARE(list.x() + list.width(), 1000 - mx);
    // Three margins and a button's height: two margins lie below the buttons and one between the
    // list and the buttons.
    QCOMPARE(list.y() + list.height(), 700 - ok.height() - 3 * my);
    // Number and class keep their widths, which follow the font and not the window; the
    // text takes the rest but a scroll bar's.
    const int space = list.width() - 2 * List()->frameWidth() -
                      List()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List());
    QCOMPARE(List()->columnWidth(0), numberWidth);
    // The three widths add up to space, which leaves out a scroll bar's width whether one is shown
    // or not. So a bar that appears later covers no column and no horizontal one is needed.
    QCOMPARE(List()->columnWidth(1), space - numberWidth - classWidth);
    QCOMPARE(List()->columnWidth(2), classWidth);
    // The filters keep their places.
    QCOMPARE(m_dlg->findChild<QGroupBox*>()->geometry(), filterGroupBefore);
    QCOMPARE(geometry(CPreselectDlg::kIdFilterNumber), numberBefore);
}

void TestPreselectDlg::columnsShowHeadingsAndEntriesWhole_data() {
    QTest::addColumn<int>("points");
    QTest::newRow("default font") << 0;
    QTest::newRow("13 pt") << 13;
    QTest::newRow("16 pt") << 16;
}

void TestPreselectDlg::columnsShowHeadingsAndEntriesWhole() {
    QFETCH(int, points);
    // Added before Open(), because the column widths follow the entries: this name is much wider
    // than the heading "Klasse", and the six digits of message 100000 are wider than the other
    // numbers.
    m_classes.Add(MakeClass(4, "Systemmeldung Hochbehälter"));
    m_alarms.Add(MakeAlarm(100000, 4, "Füllstand", false));
    const QFont before = QApplication::font();
    if (points > 0) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    Open();
    QApplication::setFont(before);
    // Every heading with its sort arrow, the longest number with its check box and the
    // widest class name fit their columns.
    const QString problem = ColumnCutProblem(
        List(),
        {{0, {"100000"}, true}, {1, {}, false}, {2, {"Systemmeldung Hochbehälter"}, false}});
    // An empty text means that nothing is cut. The text column is checked for its heading only: it
    // gets the width the other two leave, so a long message text may be cut there.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestPreselectDlg::narrowWindowWrapsTheFilters_data() {
    QTest::addColumn<int>("points");
    QTest::newRow("default font") << 0;
    QTest::newRow("16 pt") << 16;
}

void TestPreselectDlg::narrowWindowWrapsTheFilters() {
    QFETCH(int, points);
    const QFont before = QApplication::font();
    if (points > 0) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    Open();
    QApplication::setFont(before);
    const CDialogUnits units(m_dlg->font());
    // Narrower than the two columns of filters, the window still shrinks; the class box and
    // the switch then stand below the number field, every caption whole and every control
    // inside the window, none over another.
    QVERIFY(m_dlg->minimumWidth() < units.X(424));
    // Only the width goes to its minimum. The height stays, so the wrapped filters have to take
    // their extra rows from the list.
    m_dlg->resize(m_dlg->minimumWidth(), m_dlg->height());
    QTRY_COMPARE(m_dlg->width(), m_dlg->minimumWidth());
    auto geometry = [this](int id) { return FindControl<QWidget>(m_dlg.get(), id)->geometry(); };
    const QRect number = geometry(CPreselectDlg::kIdFilterNumber);
    const QRect cls = geometry(CPreselectDlg::kIdFilterClass);
    const QRect only = geometry(CPreselectDlg::kIdOnlySelected);
    // In the template the class box stands above the number field's row, at 12 against 28 units,
    // so this can hold only when the filters are wrapped. bottom() is the last pixel row inside,
    // so a larger top means no overlap.
    QVERIFY(cls.top() > number.bottom());
    QVERIFY(only.top() > cls.bottom());
    const QRect group = m_dlg->findChild<QGroupBox*>()->geometry();
    QVERIFY(group.contains(cls) && group.contains(only));
    // The frame grows with the wrapped filters, and the list has to start below its new lower edge
    // and not at its template place.
    QVERIFY(geometry(CPreselectDlg::kIdList).top() > group.bottom());
    const QString problem = LayoutProblem(m_dlg.get());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Wide again, the filters are back in their template places.
    m_dlg->resize(units.X(426), m_dlg->height());
    QTRY_COMPARE(m_dlg->width(), units.X(426));
    // The same places as in controls_data(): wrapping must leave nothing behind when the window
    // gets wide enough again.
    QCOMPARE(geometry(CPreselectDlg::kIdFilterClass), units.ToPixels(296, 12, 116, 14));
    QCOMPARE(geometry(CPreselectDlg::kIdOnlySelected), units.ToPixels(296, 32, 116, 10));
    QCOMPARE(geometry(CPreselectDlg::kIdList).top(), units.Y(52));
}

void TestPreselectDlg::itemModelUnderTester() {
    // The larger catalogue replaces the one from init() and must be in place before Open(). It has
    // enough rows that match the filter for the steps below to change many of them at once.
    m_alarms = MakePlantCatalogue(300);
    m_classes = MakePlantClasses();
    Open();
    // From here on the tester checks the model at every signal it sends, so the filtering, sorting
    // and marking below are tested for consistent signals and indexes as well. In this mode a
    // violation fails the test.
    QAbstractItemModelTester tester(Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto* text = FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterText);
    text->setText("*Pumpe*");
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply),
                      Qt::LeftButton);
    QVERIFY(Model()->rowCount() > 0);
    List()->selectionModel()->select(Model()->index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Remembers the message by its number, because the sort that follows may move it to another
    // row.
    const QString selectedNumber = Model()->index(2, 0).data().toString();
    ClickHeading(1);
    // The sort keeps the selection on its message.
    const QModelIndexList selected = List()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), selectedNumber);
    ClickHeading(2);
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdCheckAll),
                      Qt::LeftButton);
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdCheckNone),
                      Qt::LeftButton);
    QTest::mouseClick(FindControl<QCheckBox>(m_dlg.get(), CPreselectDlg::kIdOnlySelected),
                      Qt::LeftButton);
    // "keine" has just taken the marks off every row that passes the text filter. With that filter
    // still in force the switch finds nothing to show, and the model must cope with having no
    // rows.
    QCOMPARE(Model()->rowCount(), 0);
    QTest::mouseClick(FindControl<QCheckBox>(m_dlg.get(), CPreselectDlg::kIdOnlySelected),
                      Qt::LeftButton);
    QVERIFY(Model()->setData(Model()->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // Only column 0 has a check box, so setting a check state in the text column must be refused.
    QVERIFY(!Model()->setData(Model()->index(0, 1), Qt::Checked, Qt::CheckStateRole));
}

void TestPreselectDlg::screenshot() {
    m_alarms = MakePlantCatalogue(288);
    m_classes = MakePlantClasses();
    Open();
    auto* text = FindControl<QLineEdit>(m_dlg.get(), CPreselectDlg::kIdFilterText);
    text->setText("*Pumpe*");
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CPreselectDlg::kIdApply),
                      Qt::LeftButton);
    List()->selectionModel()->select(Model()->index(3, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The row is made current as well as selected, so the picture shows it the way it looks after
    // an operator's click.
    List()->setCurrentIndex(Model()->index(3, 0));
    // SaveScreenshot returns an empty path when it failed, so this checks that a picture was
    // written, not what it shows.
    QVERIFY(!SaveScreenshot(m_dlg.get(), QStringLiteral("preselectdlg")).isEmpty());
    m_dlg->resize(1000, 700);
    QVERIFY(!SaveScreenshot(m_dlg.get(), QStringLiteral("preselectdlg-large")).isEmpty());
}

// Expands to main(), which runs every test slot of one object and returns the result of qExec, 0
// when nothing failed. The moc file included below it is needed because a class with Q_OBJECT is
// defined in this source file and not in a header.
MORLEC_GUI_TEST_MAIN(TestPreselectDlg)
#include "preselectdlg_test.moc"
