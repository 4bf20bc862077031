// The assignment dialog's wiring: its controls by id, text and place, the in-place editor,
// the recipient list and the "v" button with the key and mouse rules (Enter, Escape, Tab,
// F2, Alt+Down, clicks on the selected row and on others), OK with a text still open,
// "Abbrechen", the sort by heading, the resize rules, the item model under
// QAbstractItemModelTester, and screenshots with a plant's catalogue.

#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include "dialogs/assigntargetsdlg.h"
#include "dialogs/dialogunits.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/windowfit.h"
#include "tests/support/plantcatalogue.h"

namespace {

// The id of the standard OK button, which this template's OK button does not carry.
constexpr int kStandardOkId = 1;

// The plant's record of class 1 with texts written in UTF-8.
CWinCCAlarm MakeAlarm(int32_t number, const char* text, bool active, const char* sendText,
                      const char* target) {
    // The leading :: reaches the shared helper that also takes the class number; the bare name
    // would find this five-argument function first.
    return ::MakeAlarm(number, 1, Latin1(text), active, Latin1(sendText), Latin1(target));
}

// Compares the fields listed here and no others, so two messages that differ elsewhere still count
// as equal. A field the dialog learns to change has to be added, or the tests for "Abbrechen" and
// for rowless messages would miss it.
bool SameChoices(const CWinCCAlarm& a, const CWinCCAlarm& b) {
    return a.GetNumber() == b.GetNumber() && a.m_strText == b.m_strText &&
           a.m_bActive == b.m_bActive && a.m_strSendText == b.m_strSendText &&
           a.m_strTarget == b.m_strTarget && a.m_nPrio == b.m_nPrio;
}

// The rows start in the order of the numbers: "2", "9", "10".
constexpr int kRow2 = 0;
// These row numbers hold only for the catalogue of init() sorted by number. After a sort by
// another heading message 10 can stand in row 1, so tests that sort use plain row numbers instead.
constexpr int kRow9 = 1;
constexpr int kRow10 = 2;

// Column 0, the number, has no constant and is written as 0.
constexpr int kColText = 1;
constexpr int kColSendText = 2;
constexpr int kColTarget = 3;

}  // namespace

// The test framework calls init() and cleanup() around each private slot, and once per row for a
// slot with a _data partner. A test that needs another catalogue or other recipients changes
// m_alarms or m_targets before Open(), because the dialog is built from them there. The accessors
// look the controls up again on each call, so they follow m_dlg when a test opens a second dialog.
class TestAssignTargetsDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls();
    void inPlaceControls();
    void rowsOfSelectedMessagesOnly();
    void enterStoresTheText();
    void escapeClosesTheEditorWithoutChange();
    void tabGoesOnAndLeavesNoRowAfterTheLast();
    void f2ReloadsTheStoredText();
    void editorRefusesCharactersBeyondLatin1();
    void altDownOpensTheRecipientList();
    void emptyEntryClearsTheRecipient();
    void clicksOpenEditorsOnlyOnTheSelectedRow();
    void dropButtonTogglesTheList();
    void okTakesOverATextStillOpen();
    void abbrechenLeavesTheCatalogue();
    void escapeWithTheListOpenCancels();
    void headingSortsEveryTime();
    void headingShowsTheSortColumn();
    void doubleClickOpensTheCellsEditor();
    void dropButtonStaysOnItsRow();
    void dropButtonFollowsEndInALongList();
    void hintSaysHowToEditOrWhyTheListIsEmpty();
    void smallestSizeKeepsTheButtons();
    void resizeKeepsTheRules();
    // Paired with the next slot by its name: the framework runs this one first to get the rows,
    // then the test once per row.
    void columnsShowHeadingsAndEntriesWhole_data();
    void columnsShowHeadingsAndEntriesWhole();
    void itemModelUnderTester();
    void screenshots();

private:
    void Open();
    // Needs a dialog from Open(); Model(), Cell() and the other helpers that go through the list
    // need it too.
    QTreeView* List() const {
        return FindControl<QTreeView>(m_dlg.get(), CAssignTargetsDlg::kIdList);
    }
    QAbstractItemModel* Model() const { return List()->model(); }
    QLineEdit* Editor() const {
        return FindControl<QLineEdit>(m_dlg.get(), CAssignTargetsDlg::kIdTextEditor);
    }
    QListWidget* Recipients() const {
        return FindControl<QListWidget>(m_dlg.get(), CAssignTargetsDlg::kIdRecipientList);
    }
    QPushButton* DropButton() const {
        return FindControl<QPushButton>(m_dlg.get(), CAssignTargetsDlg::kIdDropButton);
    }
    // The row is the one currently displayed, so the same row can name another message after a
    // sort.
    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }
    // In viewport coordinates, which the tests compare directly with the geometry of the editor,
    // the recipient list and the drop button.
    QRect CellRect(int row, int column) const {
        return List()->visualRect(Model()->index(row, column));
    }
    // The click goes to the viewport, where an item view takes its mouse events. In the recipient
    // column the centre misses the drop button as long as the cell is wider than twice its height:
    // in a cell 100 wide and 20 high the click lands at 50 and the button begins at 80.
    void ClickCell(int row, int column) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          CellRect(row, column).center());
    }
    void ClickHeading(int column);
    std::vector<int> SelectedRows() const;
    QStringList Numbers() const;
    // Clicks the number column because a click there opens no editor, even if the row is already
    // selected. The tests can therefore use it on any row as a neutral start.
    void SelectOnly(int row) { ClickCell(row, 0); }

    // OK writes the choices back into this array, so it has to outlive the dialog. Members are
    // destroyed in reverse order, and m_dlg, declared last, goes first.
    CWinCCAlarmArray m_alarms;
    CStringArray m_targets;
    std::unique_ptr<CAssignTargetsDlg> m_dlg;
};

// The messages are added out of order (9, 10, 11, 2), so that rows sorted by number show that the
// dialog sorted them. Message 11 is inactive and gets no row; message 2 has neither an alternative
// text nor a recipient.
void TestAssignTargetsDlg::init() {
    // The test object lives through all tests, so what the last one left in the array has to go
    // first.
    m_alarms.RemoveAll();
    // "Meier" differs from the offered "meier" only in case; emptyEntryClearsTheRecipient()
    // depends on that.
    m_alarms.Add(MakeAlarm(9, "Pumpe", true, "Pumpe steht", "Meier"));
    m_alarms.Add(MakeAlarm(10, "Motor", true, "Motor heiß", "Schulz"));
    m_alarms.Add(MakeAlarm(11, "Ventil", false, "Ventil zu", "Wache"));
    m_alarms.Add(MakeAlarm(2, "Druck", true, "", ""));
    // Unsorted and in mixed case on purpose of the check in inPlaceControls(), which expects the
    // list sorted without regard to case.
    m_targets = {"Schulz", "meier", "Bereitschaft"};
}

// Runs after a failed test too, so the next init() never changes the catalogue under a dialog that
// is still open.
void TestAssignTargetsDlg::cleanup() {
    m_dlg.reset();
}

void TestAssignTargetsDlg::Open() {
    m_dlg = std::make_unique<CAssignTargetsDlg>(CWinCCClassArray(), m_alarms, m_targets);
    QVERIFY(ShowActive(m_dlg.get()));
    // Many tests press keys right after opening, without a click first, and expect the list to
    // answer them.
    QVERIFY(List()->hasFocus());
}

// Aims at the middle of the section, away from the edges where a press would start to resize the
// column. A section that begins at 120 and is 80 wide is clicked at x = 160.
void TestAssignTargetsDlg::ClickHeading(int column) {
    QHeaderView* header = List()->header();
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

// Returns the rows in ascending order, and an empty vector when nothing is selected. A row counts
// only if all of it is selected, not just a single cell.
std::vector<int> TestAssignTargetsDlg::SelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < Model()->rowCount(); ++row) {
        if (List()->selectionModel()->isRowSelected(row, QModelIndex())) rows.push_back(row);
    }
    return rows;
}

// The numbers from top to bottom as text, which makes the current sort order visible in one
// comparison.
QStringList TestAssignTargetsDlg::Numbers() const {
    QStringList numbers;
    for (int row = 0; row < Model()->rowCount(); ++row) numbers.append(Cell(row, 0));
    return numbers;
}

// Works on a dialog of its own that is never shown, so the sizes are those the constructor sets.
void TestAssignTargetsDlg::controls() {
    CAssignTargetsDlg dlg(CWinCCClassArray(), m_alarms, m_targets);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Empfänger und Text zuordnen"));
    QVERIFY(dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const CDialogUnits units(dlg.font());
    // The expected places are in dialog units and depend on the dialog's font. In these units OK
    // ends at 392 + 50 = 442, six units before "Abbrechen" at 448.
    QCOMPARE(dlg.size(), QSize(units.X(504), units.Y(353)));
    // Checked first because the next comparison dereferences the result.
    QVERIFY(FindControl<QTreeView>(&dlg, CAssignTargetsDlg::kIdList));
    QCOMPARE(FindControl<QTreeView>(&dlg, CAssignTargetsDlg::kIdList)->geometry(),
             units.ToPixels(4, 4, 492, 324));
    QCOMPARE(FindControl<QPushButton>(&dlg, CAssignTargetsDlg::kIdOk)->text(),
             QStringLiteral("OK"));
    QCOMPARE(FindControl<QPushButton>(&dlg, CAssignTargetsDlg::kIdOk)->geometry(),
             units.ToPixels(392, 332, 50, 14));
    QCOMPARE(FindControl<QPushButton>(&dlg, CAssignTargetsDlg::kIdCancel)->text(),
             QStringLiteral("Abbrechen"));
    QCOMPARE(FindControl<QPushButton>(&dlg, CAssignTargetsDlg::kIdCancel)->geometry(),
             units.ToPixels(448, 332, 50, 14));
    // There is no control with the standard OK id.
    QVERIFY(!FindControl<QWidget>(&dlg, kStandardOkId));
}

void TestAssignTargetsDlg::inPlaceControls() {
    Open();
    // Children of the list, not of the dialog; only the drop button is shown, on the first
    // row, which is selected at the start.
    for (QWidget* control :
         {static_cast<QWidget*>(DropButton()), static_cast<QWidget*>(Recipients()),
          static_cast<QWidget*>(Editor())}) {
        // Stops here if a control was not found, before it is dereferenced.
        QVERIFY(control);
        // One comparison for both cases: the drop button must not be hidden, the other two must
        // be.
        QCOMPARE(control->isHidden(), control != DropButton());
        // An ancestor at any depth will do, so a control may also be a child of the list's
        // viewport.
        QVERIFY(List()->isAncestorOf(control));
    }
    const QRect target = CellRect(0, kColTarget);
    // QRect::right() is x + width - 1, hence the + 1. A cell at x = 300, 150 wide and 20 high has
    // right() = 449; the button starts at 430 and covers the last 20 pixels.
    QCOMPARE(DropButton()->geometry(), QRect(target.right() + 1 - target.height(), target.y(),
                                             target.height(), target.height()));
    QCOMPARE(DropButton()->text(), QStringLiteral("v"));
    QVERIFY(!Editor()->hasFrame());
    QStringList entries;
    for (int i = 0; i < Recipients()->count(); ++i) entries.append(Recipients()->item(i)->text());
    // The empty entry, which clears a recipient, comes first. A sort by bytes would put "meier"
    // after "Schulz", since capitals have the smaller codes.
    QCOMPARE(entries, QStringList({"", "Bereitschaft", "meier", "Schulz"}));
}

void TestAssignTargetsDlg::rowsOfSelectedMessagesOnly() {
    Open();
    QCOMPARE(Model()->columnCount(), 4);
    QCOMPARE(Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nummer"));
    QCOMPARE(Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("WinCC-Text"));
    QCOMPARE(Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Alternativ-Text"));
    QCOMPARE(Model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Empfänger"));
    // Message 11 is missing because it is not active.
    QCOMPARE(Numbers(), QStringList({"2", "9", "10"}));
    QCOMPARE(Cell(kRow10, kColText), QStringLiteral("Motor"));
    QCOMPARE(Cell(kRow10, kColSendText), QStringLiteral("Motor heiß"));
    QCOMPARE(Cell(kRow10, kColTarget), QStringLiteral("Schulz"));
    // The first row is selected, so that F2 and Enter edit it at once.
    QCOMPARE(SelectedRows(), std::vector<int>{0});
    QVERIFY(PressKey(Qt::Key_F2));
    QVERIFY(Editor()->isVisible());
    QCOMPARE(Editor()->text(), Cell(0, kColSendText));
}

void TestAssignTargetsDlg::enterStoresTheText() {
    Open();
    // A copy, not a pointer into the array, so that it still holds the old values after OK has
    // written to the array.
    const CWinCCAlarm unselected = *m_alarms.Find(11);
    ClickCell(kRow2, kColText);
    QCOMPARE(SelectedRows(), std::vector<int>{kRow2});
    QVERIFY(Editor()->isHidden());
    // The button stands square at the right end of the recipient cell.
    const QRect target = CellRect(kRow2, kColTarget);
    QVERIFY(DropButton()->isVisible());
    QCOMPARE(DropButton()->geometry(), QRect(target.x() + target.width() - target.height(),
                                             target.y(), target.height(), target.height()));
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(Editor()->isVisible());
    QVERIFY(Editor()->hasFocus());
    QCOMPARE(Editor()->geometry(), CellRect(kRow2, kColSendText));
    // Message 2 has no alternative text, so the editor opens empty.
    QCOMPARE(Editor()->text(), QString());
    QTest::keyClicks(Editor(), "Druck zu hoch");
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(Editor()->isHidden());
    QCOMPARE(Cell(kRow2, kColSendText), QStringLiteral("Druck zu hoch"));
    QCOMPARE(SelectedRows(), std::vector<int>{kRow2});
    QVERIFY(List()->hasFocus());
    // Given back only on OK, with the message that has no row unchanged.
    QCOMPARE(m_alarms.Find(2)->m_strSendText, std::string());
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CAssignTargetsDlg::kIdOk),
                      Qt::LeftButton);
    // The cast gives both sides the type int, as QCOMPARE needs.
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(m_alarms.Find(2)->m_strSendText, std::string("Druck zu hoch"));
    QVERIFY(SameChoices(*m_alarms.Find(11), unselected));
}

void TestAssignTargetsDlg::escapeClosesTheEditorWithoutChange() {
    Open();
    SelectOnly(kRow10);
    // Key_Enter is the key on the number pad; the other tests press Key_Return.
    QVERIFY(PressKey(Qt::Key_Enter));
    QCOMPARE(Editor()->text(), QStringLiteral("Motor heiß"));
    // The whole text is selected when the editor opens, so typing replaces it. Other tests count
    // on this when they type a single letter and expect just that letter in the cell.
    QCOMPARE(Editor()->selectedText(), QStringLiteral("Motor heiß"));
    QTest::keyClicks(Editor(), "anders");
    QVERIFY(PressKey(Qt::Key_Escape));
    QVERIFY(Editor()->isHidden());
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(Cell(kRow10, kColSendText), QStringLiteral("Motor heiß"));
    // With the editor closed, Escape cancels the dialog.
    QVERIFY(PressKey(Qt::Key_Escape));
    // The first Escape went to the editor and left the dialog open; only this second one reaches
    // the dialog.
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QCOMPARE(m_alarms.Find(10)->m_strSendText, Latin1("Motor heiß"));
}

void TestAssignTargetsDlg::tabGoesOnAndLeavesNoRowAfterTheLast() {
    Open();
    SelectOnly(kRow9);
    QVERIFY(PressKey(Qt::Key_Return));
    QTest::keyClicks(Editor(), "A");
    QVERIFY(PressKey(Qt::Key_Tab));
    // Tab stores the text like Enter, then opens the editor on the next row.
    QCOMPARE(Cell(kRow9, kColSendText), QStringLiteral("A"));
    QCOMPARE(SelectedRows(), std::vector<int>{kRow10});
    QVERIFY(Editor()->isVisible());
    QCOMPARE(Editor()->geometry(), CellRect(kRow10, kColSendText));
    QCOMPARE(Editor()->text(), QStringLiteral("Motor heiß"));
    QTest::keyClicks(Editor(), "B");
    QVERIFY(PressKey(Qt::Key_Tab));
    QCOMPARE(Cell(kRow10, kColSendText), QStringLiteral("B"));
    // After the last row Tab does not wrap round to the first. With no row selected there is no
    // recipient cell to hold the drop button either, so it is hidden.
    QVERIFY(SelectedRows().empty());
    QVERIFY(Editor()->isHidden());
    QVERIFY(DropButton()->isHidden());
    QVERIFY(List()->hasFocus());
}

void TestAssignTargetsDlg::f2ReloadsTheStoredText() {
    Open();
    SelectOnly(kRow10);
    QVERIFY(PressKey(Qt::Key_F2));
    QCOMPARE(Editor()->text(), QStringLiteral("Motor heiß"));
    QTest::keyClicks(Editor(), "neu");
    QCOMPARE(Editor()->text(), QStringLiteral("neu"));
    // F2 in the open editor drops what was typed and loads the text of the row again, without
    // closing the editor.
    QVERIFY(PressKey(Qt::Key_F2));
    QVERIFY(Editor()->isVisible());
    QCOMPARE(Editor()->text(), QStringLiteral("Motor heiß"));
    QVERIFY(PressKey(Qt::Key_Return));
    // Return after the reload stores the old text, so "neu" has left no trace.
    QCOMPARE(Cell(kRow10, kColSendText), QStringLiteral("Motor heiß"));
}

void TestAssignTargetsDlg::editorRefusesCharactersBeyondLatin1() {
    Open();
    SelectOnly(kRow2);
    QVERIFY(PressKey(Qt::Key_Return));
    // The program's texts are Latin-1: "ß" and "°" are typed, the euro sign is not.
    for (QChar c : QStringLiteral("Stoß 5 € 30 °C"))
        QTest::sendKeyEvent(QTest::Click, Editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Two spaces remain after the 5: those typed before and after the refused euro sign.
    QCOMPARE(Editor()->text(), QStringLiteral("Stoß 5  30 °C"));
    QVERIFY(PressKey(Qt::Key_Return));
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CAssignTargetsDlg::kIdOk),
                      Qt::LeftButton);
    // The stored text has one byte for "ß" and one for "°", so the expected value has to go
    // through Latin1() and not be a UTF-8 literal.
    QCOMPARE(m_alarms.Find(2)->m_strSendText, Latin1("Stoß 5  30 °C"));
}

void TestAssignTargetsDlg::altDownOpensTheRecipientList() {
    Open();
    SelectOnly(kRow10);
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(Recipients()->isVisible());
    QVERIFY(Recipients()->hasFocus());
    const QRect cell = CellRect(kRow10, kColTarget);
    // The list hangs directly below its cell, as wide as the cell and eleven rows high, although
    // only four entries are offered. With rows of 20 pixels that is 220.
    QCOMPARE(Recipients()->geometry(),
             QRect(cell.x(), cell.y() + cell.height(), cell.width(), 11 * cell.height()));
    // The entry the recipient begins with is chosen; the list stays on its row.
    QCOMPARE(Recipients()->currentItem()->text(), QStringLiteral("Schulz"));
    QCOMPARE(SelectedRows(), std::vector<int>{kRow10});
    // One step up from "Schulz", the last entry, is "meier". The cell takes the choice only on
    // Return.
    QVERIFY(PressKey(Qt::Key_Up));
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(Recipients()->isHidden());
    QCOMPARE(Cell(kRow10, kColTarget), QStringLiteral("meier"));
    QVERIFY(List()->hasFocus());
    // A second Alt+Down closes the list without a change.
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(Recipients()->isVisible());
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(Recipients()->isHidden());
    QCOMPARE(Cell(kRow10, kColTarget), QStringLiteral("meier"));
    QCOMPARE(SelectedRows(), std::vector<int>{kRow10});
}

void TestAssignTargetsDlg::emptyEntryClearsTheRecipient() {
    Open();
    SelectOnly(kRow9);
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    // "Meier" is not offered; the first entry that begins with it, ignoring case, is.
    QCOMPARE(Recipients()->currentItem()->text(), QStringLiteral("meier"));
    // The first entry is the empty one.
    QVERIFY(PressKey(Qt::Key_Home));
    QCOMPARE(Recipients()->currentRow(), 0);
    QVERIFY(PressKey(Qt::Key_Return));
    // Choosing the empty entry removes the recipient; it does not count as leaving the old one.
    QCOMPARE(Cell(kRow9, kColTarget), QString());
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CAssignTargetsDlg::kIdOk),
                      Qt::LeftButton);
    QCOMPARE(m_alarms.Find(9)->m_strTarget, std::string());
}

void TestAssignTargetsDlg::clicksOpenEditorsOnlyOnTheSelectedRow() {
    Open();
    SelectOnly(kRow9);
    // A click on another row only selects it.
    ClickCell(kRow10, kColSendText);
    QCOMPARE(SelectedRows(), std::vector<int>{kRow10});
    QVERIFY(Editor()->isHidden());
    // On the selected row's alternative text it opens the editor.
    ClickCell(kRow10, kColSendText);
    // The same click as before now opens the editor, because this time the row was already
    // selected.
    QVERIFY(Editor()->isVisible());
    QCOMPARE(Editor()->geometry(), CellRect(kRow10, kColSendText));
    QTest::keyClicks(Editor(), "X");
    // A click anywhere in the list takes the text over and does nothing else.
    ClickCell(kRow9, kColText);
    QVERIFY(Editor()->isHidden());
    QCOMPARE(Cell(kRow10, kColSendText), QStringLiteral("X"));
    // The click fell on row 9, but it was used up by closing the editor, so row 10 is still
    // selected.
    QCOMPARE(SelectedRows(), std::vector<int>{kRow10});
    // On the selected row's recipient it opens the list; a click on an entry takes it.
    ClickCell(kRow10, kColTarget);
    QVERIFY(Recipients()->isVisible());
    // Entry 0 is the empty one, so entry 1 is "Bereitschaft".
    QListWidgetItem* entry = Recipients()->item(1);
    QTest::mouseClick(Recipients()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Recipients()->visualItemRect(entry).center());
    QVERIFY(Recipients()->isHidden());
    QCOMPARE(Cell(kRow10, kColTarget), QStringLiteral("Bereitschaft"));
    // A click on the number or WinCC text of the selected row opens nothing.
    ClickCell(kRow10, kColText);
    QVERIFY(Editor()->isHidden());
    QVERIFY(Recipients()->isHidden());
    ClickCell(kRow2, kColTarget);
    QCOMPARE(SelectedRows(), std::vector<int>{kRow2});
    // This row was not selected before the click, so even a click on its recipient cell only
    // selects it.
    QVERIFY(Recipients()->isHidden());
}

void TestAssignTargetsDlg::dropButtonTogglesTheList() {
    Open();
    SelectOnly(kRow2);
    QVERIFY(DropButton()->isVisible());
    QTest::mouseClick(DropButton(), Qt::LeftButton);
    QVERIFY(Recipients()->isVisible());
    // Message 2 has no recipient, so the empty entry is the current one.
    QCOMPARE(Recipients()->currentRow(), 0);
    // The second click has to close the list, not close and reopen it.
    QTest::mouseClick(DropButton(), Qt::LeftButton);
    QVERIFY(Recipients()->isHidden());
    // Its command does the same when it is pressed by other means.
    DropButton()->click();
    QVERIFY(Recipients()->isVisible());
    DropButton()->click();
    QVERIFY(Recipients()->isHidden());
    // Another row takes the button along.
    SelectOnly(kRow9);
    const QRect target = CellRect(kRow9, kColTarget);
    QCOMPARE(DropButton()->geometry().topRight(), target.topRight());
}

void TestAssignTargetsDlg::okTakesOverATextStillOpen() {
    Open();
    SelectOnly(kRow2);
    QVERIFY(PressKey(Qt::Key_Return));
    QTest::keyClicks(Editor(), "offen");
    // No Return or Tab comes before this click: OK itself has to store the open editor's text
    // before it gives the choices back.
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CAssignTargetsDlg::kIdOk),
                      Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(m_alarms.Find(2)->m_strSendText, std::string("offen"));
}

void TestAssignTargetsDlg::abbrechenLeavesTheCatalogue() {
    // Copied before the dialog opens, so it shows the catalogue untouched by any edit.
    const CWinCCAlarmArray before = m_alarms;
    Open();
    SelectOnly(kRow10);
    QVERIFY(PressKey(Qt::Key_Return));
    QTest::keyClicks(Editor(), "neu");
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(PressKey(Qt::Key_Home));
    QVERIFY(PressKey(Qt::Key_Return));
    // Text and recipient are now both changed in the dialog's rows, so both have something to lose
    // on "Abbrechen".
    QCOMPARE(Cell(kRow10, kColTarget), QString());
    QTest::mouseClick(FindControl<QPushButton>(m_dlg.get(), CAssignTargetsDlg::kIdCancel),
                      Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    // Checked before the loop, which uses the same index in both arrays.
    QCOMPARE(m_alarms.GetSize(), before.GetSize());
    for (int i = 0; i < before.GetSize(); ++i) QVERIFY(SameChoices(m_alarms[i], before[i]));
}

void TestAssignTargetsDlg::escapeWithTheListOpenCancels() {
    Open();
    SelectOnly(kRow10);
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(Recipients()->hasFocus());
    // Unlike in the text editor, where Escape closes only the editor, here it cancels the whole
    // dialog.
    QVERIFY(PressKey(Qt::Key_Escape));
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QVERIFY(!m_dlg->isVisible());
}

void TestAssignTargetsDlg::headingSortsEveryTime() {
    Open();
    SelectOnly(kRow9);
    // The texts are "", "Motor heiß" and "Pumpe steht", which gives the messages 2, 10 and 9.
    ClickHeading(kColSendText);
    // Empty texts first, then byte by byte.
    QCOMPARE(Numbers(), QStringList({"2", "10", "9"}));
    // A second click on the same heading sorts ascending again; it does not reverse the order.
    ClickHeading(kColSendText);
    QCOMPARE(Numbers(), QStringList({"2", "10", "9"}));
    ClickHeading(0);
    // Sorted by value: as text, "10" would come before "2".
    QCOMPARE(Numbers(), QStringList({"2", "9", "10"}));
    // The selection stays on its message.
    QCOMPARE(SelectedRows(), std::vector<int>{1});
    // The recipients are "", "Meier" and "Schulz", for the messages 2, 9 and 10.
    ClickHeading(kColTarget);
    QCOMPARE(Numbers(), QStringList({"2", "9", "10"}));
    ClickHeading(kColText);
    QCOMPARE(Numbers(), QStringList({"2", "10", "9"}));
}

void TestAssignTargetsDlg::headingShowsTheSortColumn() {
    Open();
    QHeaderView* header = List()->header();
    QVERIFY(header->isSortIndicatorShown());
    // The rows open sorted by number, and the heading shows it.
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Clicked twice because a plain QHeaderView turns the arrow round on the second click, while
    // here it must keep pointing the same way as the sort.
    for (int click = 0; click < 2; ++click) {
        ClickHeading(kColSendText);
        QCOMPARE(header->sortIndicatorSection(), int(kColSendText));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }
}

void TestAssignTargetsDlg::doubleClickOpensTheCellsEditor() {
    Open();
    // A double click arrives as a click and then the second press; on a row not selected
    // yet the text editor of that row opens.
    const auto doubleClick = [this](const QPoint& point) {
        // The first click selects the row and brings the drop button to the end of its recipient
        // cell. The test of that cell therefore aims one row height left of the centre, so that
        // the second press meets the cell and not the button.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    };
    doubleClick(CellRect(kRow9, kColText).center());
    QCOMPARE(SelectedRows(), std::vector<int>{kRow9});
    QVERIFY(Editor()->isVisible());
    // The double click was on the WinCC text, which cannot be edited here; the editor opens over
    // the alternative text of the same row.
    QCOMPARE(Editor()->geometry(), CellRect(kRow9, kColSendText));
    QVERIFY(PressKey(Qt::Key_Escape));
    QVERIFY(Editor()->isHidden());
    // On the recipient cell: the recipient list.
    doubleClick(CellRect(kRow2, kColTarget).center() - QPoint(CellRect(0, 0).height(), 0));
    QCOMPARE(SelectedRows(), std::vector<int>{kRow2});
    QVERIFY(Recipients()->isVisible());
}

void TestAssignTargetsDlg::dropButtonStaysOnItsRow() {
    Open();
    SelectOnly(kRow9);
    // True only if the button is shown and fills the square at the right end of the given row's
    // recipient cell, so a button left behind on an old row fails.
    const auto onCell = [this](int row) {
        const QRect target = CellRect(row, kColTarget);
        return DropButton()->isVisible() &&
               DropButton()->geometry() == QRect(target.right() + 1 - target.height(), target.y(),
                                                 target.height(), target.height());
    };
    QVERIFY(onCell(kRow9));
    // By alternative text message 9 moves from the second row to the last, and back by
    // number.
    ClickHeading(kColSendText);
    QCOMPARE(Numbers(), QStringList({"2", "10", "9"}));
    // Row 2 now holds message 9, which was selected before the sort; the button has to move with
    // it without another click.
    QVERIFY(onCell(2));
    ClickHeading(0);
    QCOMPARE(Numbers(), QStringList({"2", "9", "10"}));
    QCOMPARE(SelectedRows(), std::vector<int>{1});
    QVERIFY(onCell(1));
    // A wider recipient column moves the cell's right edge.
    List()->setColumnWidth(kColTarget, 260);
    // No click or key comes in between: the change of width alone has to move the button.
    QVERIFY(onCell(1));
}

void TestAssignTargetsDlg::dropButtonFollowsEndInALongList() {
    m_alarms = MakePlantCatalogue(100000);
    Open();
    const int last = Model()->rowCount() - 1;
    // Makes sure that the list is long enough for End to scroll far; with a few rows the test
    // would pass without scrolling.
    QVERIFY(last > 10000);
    QVERIFY(PressKey(Qt::Key_End));
    QCOMPARE(SelectedRows(), std::vector<int>{last});
    const QRect target = CellRect(last, kColTarget);
    // The last row has to be scrolled into view before the button's place means anything.
    QVERIFY(List()->viewport()->rect().contains(target));
    QVERIFY(DropButton()->isVisible());
    QCOMPARE(DropButton()->geometry().topRight(), target.topRight());
    QVERIFY(PressKey(Qt::Key_Home));
    QCOMPARE(DropButton()->geometry().topRight(), CellRect(0, kColTarget).topRight());
}

void TestAssignTargetsDlg::hintSaysHowToEditOrWhyTheListIsEmpty() {
    Open();
    auto* hint = m_dlg->findChild<QLabel*>(QLatin1String(CAssignTargetsDlg::kNameHint));
    QVERIFY(hint && hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("F2")));
    const QRect ok = FindControl(m_dlg.get(), CAssignTargetsDlg::kIdOk)->geometry();
    QVERIFY(!hint->geometry().intersects(ok));
    // The old dialog goes before its catalogue is changed; Open() then builds a new one.
    m_dlg.reset();
    // With no message active the list gets no rows, which is the case the second hint explains.
    for (int i = 0; i < m_alarms.GetSize(); ++i) m_alarms[i].m_bActive = false;
    Open();
    // Looked up again because the first label was destroyed with its dialog.
    hint = m_dlg->findChild<QLabel*>(QLatin1String(CAssignTargetsDlg::kNameHint));
    QCOMPARE(Model()->rowCount(), 0);
    QVERIFY(hint->text().contains(QStringLiteral("Vorauswahl festlegen")));
    QVERIFY(DropButton()->isHidden());
}

void TestAssignTargetsDlg::smallestSizeKeepsTheButtons() {
    Open();
    // Smaller than the dialog allows, so it has to stop at its minimum size.
    m_dlg->resize(200, 120);
    // QTRY_COMPARE keeps the event loop running until the size fits, since a window system may
    // apply a resize late.
    QTRY_COMPARE(m_dlg->size(), m_dlg->minimumSize());
    const QRect ok = FindControl(m_dlg.get(), CAssignTargetsDlg::kIdOk)->geometry();
    const QRect cancel = FindControl(m_dlg.get(), CAssignTargetsDlg::kIdCancel)->geometry();
    QVERIFY(m_dlg->rect().contains(ok) && m_dlg->rect().contains(cancel));
    QVERIFY(ok.x() > 0 && !ok.intersects(cancel));
    // Even at the smallest size the list keeps more than three rows' height.
    QVERIFY(List()->height() > 3 * List()->sizeHintForRow(0));
}

void TestAssignTargetsDlg::resizeKeepsTheRules() {
    Open();
    SelectOnly(kRow10);
    // Remembered to show at the end that the button really moved.
    const QRect button = DropButton()->geometry();
    const CDialogUnits units(m_dlg->font());
    const int mx = units.MarginX();
    const int my = units.MarginY();
    // Both widths are taken before the resize, as the values that must not change with the window.
    const int numberWidth = List()->columnWidth(0);
    const int targetWidth = List()->columnWidth(3);
    m_dlg->resize(1100, 750);
    QTRY_COMPARE(m_dlg->size(), QSize(1100, 750));
    const QRect ok = FindControl<QWidget>(m_dlg.get(), CAssignTargetsDlg::kIdOk)->geometry();
    const QRect cancel =
        FindControl<QWidget>(m_dlg.get(), CAssignTargetsDlg::kIdCancel)->geometry();
    const QRect list = List()->geometry();
    QCOMPARE(list.topLeft(), units.ToPixels(4, 4, 492, 324).topLeft());
    QCOMPARE(list.x() + list.width(), 1100 - mx);
    // From the bottom up: two margins, the buttons, one margin, the list. With a margin of 10 and
    // buttons 25 high, the buttons reach from 705 to 730 and the list ends at 750 - 25 - 30 = 695.
    QCOMPARE(list.y() + list.height(), 750 - ok.height() - 3 * my);
    QCOMPARE(cancel.x() + cancel.width(), 1100 - mx);
    QCOMPARE(cancel.y() + cancel.height(), 750 - 2 * my);
    QCOMPARE(cancel.size(), ok.size());
    QCOMPARE(ok.x() + ok.width(), cancel.x() - mx);
    QCOMPARE(ok.y(), cancel.y());
    // The width of the vertical scroll bar is taken off even though three rows need none, so the
    // columns still fit once it appears.
    const int space = list.width() - 2 * List()->frameWidth() -
                      List()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List());
    // Number and recipient follow the font, not the window; the texts share the rest.
    QCOMPARE(List()->columnWidth(0), numberWidth);
    // With 1000 pixels of space, 80 for the number and 200 for the recipient, each text column
    // gets 360. The integer division leaves an odd pixel unused.
    QCOMPARE(List()->columnWidth(1), (space - numberWidth - targetWidth) / 2);
    QCOMPARE(List()->columnWidth(2), (space - numberWidth - targetWidth) / 2);
    QCOMPARE(List()->columnWidth(3), targetWidth);
    // The drop button stays at the right end of its row's recipient cell.
    const QRect target = CellRect(kRow10, kColTarget);
    QVERIFY(DropButton()->geometry() != button);
    QCOMPARE(DropButton()->geometry(), QRect(target.right() + 1 - target.height(), target.y(),
                                             target.height(), target.height()));
}

void TestAssignTargetsDlg::columnsShowHeadingsAndEntriesWhole_data() {
    QTest::addColumn<int>("points");
    // 0 stands for the application's font as it is; the test then sets no other.
    QTest::newRow("default font") << 0;
    QTest::newRow("13 pt") << 13;
    QTest::newRow("16 pt") << 16;
}

void TestAssignTargetsDlg::columnsShowHeadingsAndEntriesWhole() {
    QFETCH(int, points);
    // Kept in Latin-1 like the program's other texts, and turned back with fromLatin1() below to
    // be measured.
    const std::string longest = Latin1("Bereitschaft Wasserwerk Süd");
    m_targets.push_back(longest);
    // Six digits, to test the number column with a longer entry than init() provides.
    m_alarms.Add(MakeAlarm(100000, "Füllstand", true, "", ""));
    const QFont before = QApplication::font();
    if (points > 0) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    Open();
    // The font belongs to the whole application, so it is put back before any check of this
    // function can end the test early. A failed check inside Open() returns to this line and does
    // not skip it.
    QApplication::setFont(before);
    // Every heading with its sort arrow, the longest number and the longest recipient fit
    // their columns; the recipient leaves room for the drop button over its cell's end.
    const QString problem = ColumnCutProblem(
        List(), {{0, {QStringLiteral("100000")}, false}, {1, {}, false}, {2, {}, false}});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Measured with the list's own font, which is the one the cells are drawn in.
    const int recipient = List()->fontMetrics().horizontalAdvance(QString::fromLatin1(longest));
    // The button is a square as high as a row, so the row height is also the width it covers.
    const int button = List()->sizeHintForRow(0);
    QVERIFY2(recipient + button <= List()->columnWidth(kColTarget),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(recipient)
                            .arg(button)
                            .arg(List()->columnWidth(kColTarget))));
    // The recipient's heading is checked apart from its entries, because only the entries share
    // their cell with the button.
    const QString heading = ColumnCutProblem(List(), {{kColTarget, {}, false}});
    QVERIFY2(heading.isEmpty(), qPrintable(heading));
}

void TestAssignTargetsDlg::itemModelUnderTester() {
    m_alarms = MakePlantCatalogue(300);
    m_targets = MakePlantRecipients();
    Open();
    // From here on it checks the model at each change it signals, and reports a broken rule as a
    // test failure. It has to live to the end of the function to cover the edits and sorts below.
    QAbstractItemModelTester tester(Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A third of this catalogue's 300 messages are active.
    QCOMPARE(Model()->rowCount(), 100);
    SelectOnly(5);
    QVERIFY(PressKey(Qt::Key_Return));
    QTest::keyClicks(Editor(), "Text");
    // Stores the text and opens the editor on row 6, where the Escape that follows closes it
    // again. The recipient is then changed on that row.
    QVERIFY(PressKey(Qt::Key_Tab));
    QVERIFY(PressKey(Qt::Key_Escape));
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(PressKey(Qt::Key_Down));
    QVERIFY(PressKey(Qt::Key_Return));
    // Sorts once by each column, from the recipient back to the number, with the tester watching.
    for (int column = 3; column >= 0; --column) ClickHeading(column);
    // The selection has survived four sorts and still covers exactly one row.
    QCOMPARE(SelectedRows().size(), size_t(1));
}

void TestAssignTargetsDlg::screenshots() {
    m_alarms = MakePlantCatalogue(288);
    m_targets = MakePlantRecipients();
    Open();
    SelectOnly(4);
    // An empty result counts as a failed screenshot.
    QVERIFY(!SaveScreenshot(m_dlg.get(), QStringLiteral("assigntargetsdlg")).isEmpty());
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(Recipients()->isVisible());
    QVERIFY(!SaveScreenshot(m_dlg.get(), QStringLiteral("assigntargetsdlg-recipients")).isEmpty());
    // Closes the recipient list without a change, so that the Return after it opens the text
    // editor and does not choose an entry.
    QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
    QVERIFY(PressKey(Qt::Key_Return));
    QVERIFY(Editor()->isVisible());
    QVERIFY(!SaveScreenshot(m_dlg.get(), QStringLiteral("assigntargetsdlg-editor")).isEmpty());
}

// The class with Q_OBJECT is declared in this .cpp file, so the moc output has to be included
// after it.
MORLEC_GUI_TEST_MAIN(TestAssignTargetsDlg)
#include "assigntargetsdlg_test.moc"
