// The windows as a screen reader sees them through Qt's accessibility interfaces: every stop
// of the Tab key in the main window and in both selection dialogs has a role and a name
// (not starting or ending with a blank), and the Tab key visits no unnamed stop on its way
// round; the main window's controls are children of the group boxes that frame them; the
// combo boxes are named by their labels; the message lists are tables named after their
// dialogs, with their headings and cells; the assignment dialog's in-place controls are
// named after their columns; the count line's name has no leading blank.

#include <memory>
#include <string>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QTreeView>

#include "app/morlecdlg.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "station/assignmodel.h"
#include "station/preselectmodel.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/tabstops.h"
#include "tests/gui/windowenvironment.h"
#include "tests/support/plantcatalogue.h"
#include "tests/support/systemfiles.h"
#include "tests/support/tempfolder.h"

namespace {

// The roles a control that takes the focus may have: each tells a reader how to work it.
bool IsControlRole(QAccessible::Role role) {
    // A view that answered with another role, such as QAccessible::Tree, falls to the default, and
    // StopProblem() then reports the role's number.
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Table:
        case QAccessible::List:
            return true;
        default:
            return false;
    }
}

// What a reader would stumble over at a stop of the Tab key; empty when nothing.
QString StopProblem(QWidget* control) {
    // The checks run from the interface to the role to the name, and the first that fails is
    // returned, so one stop yields at most one problem.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    // The class and object name open each message, which tells the entries apart once
    // StopsProblem() has joined several of them.
    const QString what =
        QStringLiteral("%1 \"%2\": ")
            .arg(QLatin1String(control->metaObject()->className()), control->objectName());
    if (!face) return what + QStringLiteral("no accessible interface");
    if (!IsControlRole(face->role()))
        return what + QStringLiteral("role %1").arg(static_cast<int>(face->role()));
    const QString name = face->text(QAccessible::Name);
    if (name.isEmpty()) return what + QStringLiteral("no name");
    // front() and back() need a string that is not empty, so this has to stay behind the isEmpty()
    // check. isSpace() also catches tabs and no-break spaces.
    if (name.front().isSpace() || name.back().isSpace())
        return what + QStringLiteral("name \"%1\" has a blank at an end").arg(name);
    return QString();
}

// Runs StopProblem() over each stop TabStops() gives and joins what it finds, so a failing test
// names all bad controls at once. Fewer than three stops is a problem of its own: with an empty
// list the loop would find nothing wrong and the test would pass without having looked at a
// control.
QString StopsProblem(QWidget* window) {
    const QList<QWidget*> stops = TabStops(window);
    if (stops.size() < 3) return QStringLiteral("only %1 stops").arg(stops.size());
    QStringList problems;
    for (QWidget* stop : stops) {
        const QString problem = StopProblem(stop);
        if (!problem.isEmpty()) problems << problem;
    }
    return problems.join(QStringLiteral("; "));
}

// Removes each ampersand that is not followed by another, which turns a label's text into what is
// shown. "&Klasse:" becomes "Klasse:", and in "A && B" the first ampersand stays while the second
// goes, giving "A & B". The text is taken by value, so the label's own string is not touched.
QString WithoutMnemonic(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// The label whose buddy control is.
QLabel* LabelOf(const QWidget* window, const QWidget* control) {
    // findChildren() searches the whole tree below the window, so labels inside group boxes are
    // found too. A control without a label, such as a check box, gives nullptr, which callers have
    // to expect.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == control) return label;
    }
    return nullptr;
}

// Passes a null interface through as a null table, so that a caller's single QVERIFY covers both a
// missing interface and a list that is no table.
QAccessibleTableInterface* TableOf(QAccessibleInterface* face) {
    return face ? face->tableInterface() : nullptr;
}

}  // namespace

// Qt Test calls init() before and cleanup() after each of the other slots. A test opens the
// windows it needs with the Open functions; the members keep them and the objects they are built
// from alive until cleanup(), so the plain pointers handed out are good for the length of one
// test.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mainWindowStopsHaveRolesAndNames();
    void tabKeyGoesRoundWithoutAnUnnamedStop();
    void groupBoxesHoldTheirControls();
    void comboBoxesAreNamedByTheirLabels();
    void dialogStopsHaveRolesAndNames();
    void listsAreNamedTables();
    void listCellsFollowTheRows();
    void inPlaceControlsAreNamedAfterTheirColumns();
    void countLineNameHasNoBlankAtItsStart();

private:
    // Each window opened and shown active; nullptr when it could not be.
    CMorlecDlg* OpenMain();
    CPreselectDlg* OpenPreselect();
    CAssignTargetsDlg* OpenAssign();

    // Each member is declared after those it is built from: the settings after the folder that
    // holds their file, the filter store after the settings, the dialogs after the lists and the
    // store. Destruction runs the other way round, which is also the order in cleanup().
    std::unique_ptr<CWindowEnvironment> m_env;
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<CMorlecSettings> m_settings;
    std::unique_ptr<CSettingsFilterStore> m_filters;
    CWinCCClassArray m_classes;
    CWinCCAlarmArray m_alarms;
    CStringArray m_targets;
    std::unique_ptr<CPreselectDlg> m_preselect;
    std::unique_ptr<CAssignTargetsDlg> m_assign;
};

// The lists are filled anew for each test, so nothing one test does to them can reach the next.
void AccessibilityTest::init() {
    m_classes = MakePlantClasses();
    m_alarms = MakePlantCatalogue(30);
    m_targets = MakePlantRecipients();
}

// Qt Test also calls this when a failed check has left the test early. The dialogs go first, then
// the store and the settings they rest on, and only then the folder with the file. Resetting a
// pointer that was never filled does nothing, so a test need not have opened every window.
void AccessibilityTest::cleanup() {
    m_assign.reset();
    m_preselect.reset();
    m_filters.reset();
    m_settings.reset();
    m_folder.reset();
    m_env.reset();
}

CMorlecDlg* AccessibilityTest::OpenMain() {
    m_env = std::make_unique<CWindowEnvironment>();
    if (!m_env->Valid()) return nullptr;
    // The project line is written before Open(), so it is in the settings by the time the window
    // is made.
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n");
    CMorlecDlg& window = m_env->Open();
    return ShowActive(&window) ? &window : nullptr;
}

// Builds the chain the dialog needs from the bottom up: folder, settings file in it, filter store
// on the settings, dialog on the store. When it stops halfway, the parts already made stay in
// their members for cleanup().
CPreselectDlg* AccessibilityTest::OpenPreselect() {
    m_folder = std::make_unique<TempFolder>("morlec-accessibility");
    if (!m_folder->Valid()) return nullptr;
    m_settings =
        std::make_unique<CMorlecSettings>(TestSystemFiles(), m_folder->Path() + "/morlec.cfg");
    m_filters = std::make_unique<CSettingsFilterStore>(*m_settings);
    m_preselect = std::make_unique<CPreselectDlg>(m_classes, m_alarms, *m_filters);
    return ShowActive(m_preselect.get()) ? m_preselect.get() : nullptr;
}

// Needs neither folder nor settings and leaves the other windows' members alone, so it can be open
// beside the preselection, as in listsAreNamedTables().
CAssignTargetsDlg* AccessibilityTest::OpenAssign() {
    m_assign = std::make_unique<CAssignTargetsDlg>(m_classes, m_alarms, m_targets);
    return ShowActive(m_assign.get()) ? m_assign.get() : nullptr;
}

void AccessibilityTest::mainWindowStopsHaveRolesAndNames() {
    CMorlecDlg* shown = OpenMain();
    // A failed QVERIFY returns from the slot, so the pointer is checked here before it is turned
    // into a reference.
    QVERIFY(shown);
    CMorlecDlg& window = *shown;
    const QString problem = StopsProblem(&window);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The combo boxes that can be typed into are stops themselves; what a reader is told
    // of their edits is their name as well.
    for (int id : {kIdcDefaultTarget, kIdcTextBlock}) {
        auto* combo = FindControl<QComboBox>(&window, id);
        // lineEdit() is null for a combo box that cannot be typed into, so this also checks that
        // both boxes are editable.
        QVERIFY(combo && combo->lineEdit());
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(combo->lineEdit());
        QVERIFY(edit);
        QCOMPARE(edit->text(QAccessible::Name),
                 QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Name));
    }
}

// Presses the real key from the control that has the focus until the focus is back there, and then
// compares the round with the list TabStops() gives. This catches a stop that is reached by the
// key but is not in that list, or the other way round.
void AccessibilityTest::tabKeyGoesRoundWithoutAnUnnamedStop() {
    CMorlecDlg* shown = OpenMain();
    QVERIFY(shown);
    CMorlecDlg& window = *shown;
    const auto* area = window.findChild<QScrollArea*>(QLatin1String(CMorlecDlg::kNamePage));
    QVERIFY(area);
    QWidget* first = QApplication::focusWidget();
    QVERIFY(first);
    QList<QWidget*> visited;
    QWidget* now = first;
    // The body runs before the comparison with first, because now starts out equal to it and a
    // plain while loop would end at once. The limit of 100 ends a walk that never comes back, for
    // instance one caught between two controls; the check after the loop then fails.
    do {
        visited << now;
        // Neither the scroll area nor its viewport nor the page inside it may take the focus. The
        // current widget is already in the list, so the number in the message is the count of
        // stops before it: with three entries it reads "the page after 2".
        QVERIFY2(now != area && now != area->viewport() && now != area->widget(),
                 qPrintable(QStringLiteral("the page after %1").arg(visited.size() - 1)));
        const QString problem = StopProblem(now);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(PressKey(Qt::Key_Tab));
        now = QApplication::focusWidget();
        QVERIFY(now);
    } while (now != first && visited.size() < 100);
    QCOMPARE(now, first);
    // The keys take the stops of the focus chain, each once.
    QCOMPARE(visited.size(), TabStops(&window).size());
    // From the diagnostics window's button the key goes on to the project's path.
    const qsizetype button = visited.indexOf(FindControl(&window, kIdcDiagnosticsWindow));
    // Without this check a button that was not visited would give -1, and the sum below would
    // quietly look at the first stop instead.
    QVERIFY(button >= 0);
    // The remainder joins the end of the round to its start: if the button were the last of 20
    // stops, at index 19, the next one would be (19 + 1) % 20 = 0.
    QCOMPARE(visited.value((button + 1) % visited.size()), FindControl(&window, kIdcProject));
}

// Checks each control's place twice, once by its widget parent and once by its accessible parent,
// since a reader announces the group from the second.
void AccessibilityTest::groupBoxesHoldTheirControls() {
    CMorlecDlg* shown = OpenMain();
    QVERIFY(shown);
    CMorlecDlg& window = *shown;
    struct Member {
        const char* group;  // nullptr: the connection line, whose title is the runtime's
        std::vector<int> ids;
    };
    const Member members[] = {
        {nullptr,
         {kIdcProject, kIdcChooseProject, kIdcStatus, kIdcLamp, kIdcImport, kIdcTextBlock,
          kIdcTargetBlock}},
        {"Meldungszuordnung", {kIdcSendAllMessages, kIdcPreselect}},
        {"Empfängetzuordnung", {kIdcDefaultTarget, kIdcAssign}},
        {"Weiterleitung",
         {kIdcHandleSigning, kIdcHandleGoing, kIdcSignTavrixToCC, kIdcUseMessagePriority}},
        {"Text voranstellen", {kIdcTxtComming, kIdcTxtSigned, kIdcTxtGoing}},
        {"Optionen",
         {kIdcTerminateOnShutdown, kIdcExitTavrixOnClose, kIdcOnCloseAction, kIdcDiagnose,
          kIdcDiagnosticsWindow}},
    };
    const QString connection = FindControl<QGroupBox>(&window, kIdcConnection)->title();
    // An empty title would let the comparisons below pass on a group box that has no name at all.
    QVERIFY(!connection.isEmpty());
    for (const Member& member : members) {
        // The titles in the table are UTF-8 and hold umlauts, so they are decoded as such before
        // they are compared.
        const QString title = member.group ? QString::fromUtf8(member.group) : connection;
        for (int id : member.ids) {
            const QString what = QStringLiteral("%1 in %2").arg(id).arg(title);
            QWidget* control = FindControl(&window, id);
            QVERIFY2(control, qPrintable(what));
            // Only the direct parent counts: a control that sits in a further widget inside the
            // box gives a null cast and fails here.
            auto* group = qobject_cast<QGroupBox*>(control->parentWidget());
            QVERIFY2(group && group->title() == title, qPrintable(what));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(face && face->parent(), qPrintable(what));
            QCOMPARE(face->parent()->role(), QAccessible::Grouping);
            QCOMPARE(face->parent()->text(QAccessible::Name), title);
            // indexOfChild() is -1 when the parent does not list the control, so the link is
            // checked downwards as well as upwards.
            QVERIFY2(face->parent()->indexOfChild(face) >= 0, qPrintable(what));
            // Within its box the control keeps its label, and the label its buddy.
            if (QLabel* label = LabelOf(&window, control))
                QCOMPARE(label->parentWidget(), control->parentWidget());
        }
    }
}

void AccessibilityTest::comboBoxesAreNamedByTheirLabels() {
    CMorlecDlg* shown = OpenMain();
    QVERIFY(shown);
    CMorlecDlg& window = *shown;
    const int ids[] = {kIdcDefaultTarget, kIdcHandleSigning, kIdcHandleGoing,
                       kIdcOnCloseAction, kIdcTextBlock,     kIdcTargetBlock};
    for (int id : ids) {
        auto* combo = FindControl<QComboBox>(&window, id);
        QVERIFY(combo);
        QLabel* label = LabelOf(&window, combo);
        QVERIFY2(label, qPrintable(QString::number(id)));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(combo);
        QCOMPARE(face->role(), QAccessible::ComboBox);
        // The label's text still carries the ampersand of its shortcut, while the accessible name
        // must not, hence the removal before comparing.
        QCOMPARE(face->text(QAccessible::Name), WithoutMnemonic(label->text()));
        // The value is what the box shows.
        QCOMPARE(face->text(QAccessible::Value), combo->currentText());
    }
    QAccessibleInterface* signing =
        QAccessible::queryAccessibleInterface(FindControl(&window, kIdcHandleSigning));
    // The loop only shows that name and label agree. This fixed text would also fail if both were
    // wrong in the same way.
    QCOMPARE(signing->text(QAccessible::Name), QStringLiteral("Weitergabe von Quittierungen:"));
    QVERIFY(!signing->text(QAccessible::Value).isEmpty());
    // The box opens its list as Qt's own does.
    QVERIFY(signing->actionInterface());
    QVERIFY(signing->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));

    // The preselection's class box too.
    CPreselectDlg* dialogShown = OpenPreselect();
    QVERIFY(dialogShown);
    CPreselectDlg& dialog = *dialogShown;
    auto* classes = FindControl<QComboBox>(&dialog, CPreselectDlg::kIdFilterClass);
    // More than one entry shows that the box was filled from the classes and is not just present.
    QVERIFY(classes && classes->count() > 1);
    QCOMPARE(QAccessible::queryAccessibleInterface(classes)->text(QAccessible::Name),
             QStringLiteral("Klasse:"));
}

// The blocks only limit the names. Both dialogs are owned by members, so the first one is still
// open while the second is checked.
void AccessibilityTest::dialogStopsHaveRolesAndNames() {
    {
        CPreselectDlg* dialogShown = OpenPreselect();
        QVERIFY(dialogShown);
        CPreselectDlg& dialog = *dialogShown;
        const QString problem = StopsProblem(&dialog);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    {
        CAssignTargetsDlg* dialogShown = OpenAssign();
        QVERIFY(dialogShown);
        CAssignTargetsDlg& dialog = *dialogShown;
        const QString problem = StopsProblem(&dialog);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void AccessibilityTest::listsAreNamedTables() {
    CPreselectDlg* preselectShown = OpenPreselect();
    QVERIFY(preselectShown);
    CPreselectDlg& preselect = *preselectShown;
    CAssignTargetsDlg* assignShown = OpenAssign();
    QVERIFY(assignShown);
    CAssignTargetsDlg& assign = *assignShown;
    // One entry for each message list: the dialog to activate, the id its view is found by and the
    // name the table must bear.
    struct List {
        QDialog* dialog;
        int id;
        QString caption;
    };
    const List lists[] = {
        {&preselect, CPreselectDlg::kIdList, QStringLiteral("Vorauswahl der Meldungen")},
        {&assign, CAssignTargetsDlg::kIdList, QStringLiteral("Empfänger und Text zuordnen")},
    };
    for (const List& list : lists) {
        // Opening the second dialog took the activation from the first. A widget has the focus
        // only in the active window, so without this the focus checks at the end of the loop would
        // fail for the preselection.
        QVERIFY(ShowActive(list.dialog));
        auto* view = FindControl<QTreeView>(list.dialog, list.id);
        QVERIFY(view);
        const QAbstractItemModel* model = view->model();
        // At least three rows are needed for rows 0, 1 and the last to be three different ones
        // below, and for the selection of row 1.
        QVERIFY(model->rowCount() > 2);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Table);
        QCOMPARE(face->text(QAccessible::Name), list.caption);
        QAccessibleTableInterface* table = TableOf(face);
        QVERIFY(table);
        const int columns = model->columnCount();
        QCOMPARE(table->rowCount(), model->rowCount());
        QCOMPARE(table->columnCount(), columns);
        // The headings' row, then the rows of cells, as the tree view numbers them in the
        // focus notices it sends.
        QCOMPARE(face->childCount(), (model->rowCount() + 1) * columns);
        // The headings take the first child numbers, so the heading of a column has the column's
        // own number.
        for (int column = 0; column < columns; ++column) {
            QAccessibleInterface* heading = face->child(column);
            QVERIFY(heading);
            QCOMPARE(heading->role(), QAccessible::ColumnHeader);
            QCOMPARE(heading->text(QAccessible::Name),
                     model->headerData(column, Qt::Horizontal).toString());
            QCOMPARE(heading->parent(), face);
            for (int row : {0, 1, model->rowCount() - 1}) {
                // The interfaces are compared as pointers below, so the table has to hand out the
                // same object for a cell whether it is asked by row and column or by child number.
                QAccessibleInterface* cell = table->cellAt(row, column);
                QVERIFY(cell);
                QCOMPARE(cell->role(), QAccessible::Cell);
                QCOMPARE(cell->text(QAccessible::Name),
                         model->index(row, column).data().toString());
                // The row is raised by one for the headings. With 4 columns, the cell in row 2,
                // column 3 is child (2 + 1) * 4 + 3 = 15, after 4 headings and the 8 cells of rows
                // 0 and 1.
                QCOMPARE(face->child((row + 1) * columns + column), cell);
                QCOMPARE(face->indexOfChild(cell), (row + 1) * columns + column);
                QAccessibleTableCellInterface* place = cell->tableCellInterface();
                QVERIFY(place);
                QCOMPARE(place->rowIndex(), row);
                QCOMPARE(place->columnIndex(), column);
                QCOMPARE(place->columnHeaderCells(), QList<QAccessibleInterface*>{heading});
            }
        }
        // Rows and children count from 0, so both calls ask for the first place past the end,
        // which must give nullptr.
        QVERIFY(!table->cellAt(model->rowCount(), 0));
        QVERIFY(!face->child(face->childCount()));
        // The focused row's cell is the list's focus, and the selection is read whole.
        view->setFocus();
        view->setCurrentIndex(model->index(1, 1));
        // The focus is expected on the single cell at the current index, not on the row or on the
        // list itself.
        QCOMPARE(face->focusChild(), table->cellAt(1, 1));
        QVERIFY(table->cellAt(1, 1)->state().focused);
        QVERIFY(table->cellAt(1, 1)->state().selected);
        // Only one cell was made current, but the whole row must be selected: row 1 is the only
        // selected row, and the number of selected cells equals the number of columns.
        QCOMPARE(table->selectedRows(), QList<int>{1});
        QVERIFY(table->isRowSelected(1));
        QCOMPARE(table->selectedCellCount(), columns);
    }
}

void AccessibilityTest::listCellsFollowTheRows() {
    CPreselectDlg* dialogShown = OpenPreselect();
    QVERIFY(dialogShown);
    CPreselectDlg& dialog = *dialogShown;
    auto* view = FindControl<QTreeView>(&dialog, CPreselectDlg::kIdList);
    QAbstractItemModel* model = view->model();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = TableOf(face);
    QVERIFY(table);
    // A ticked row is read as ticked.
    const QModelIndex first = model->index(0, CPreselectModel::kColNumber);
    QVERIFY(model->flags(first) & Qt::ItemIsUserCheckable);
    // The starting state is read from the model and then reversed, so the test works whether or
    // not the first row starts out ticked.
    const bool ticked = first.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QVERIFY(table->cellAt(0, 0)->state().checkable);
    QCOMPARE(bool(table->cellAt(0, 0)->state().checked), ticked);
    // setData() returns false when the model refuses the change. The table interface is not
    // fetched again afterwards, so it has to read the state live and not keep a copy.
    QVERIFY(model->setData(first, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(bool(table->cellAt(0, 0)->state().checked), !ticked);
    // Sorted by the text, the cells read the rows in their new order.
    const QHeaderView* header = view->header();
    const int column = CPreselectModel::kColText;
    // The point is in the coordinates of the header's viewport: a few pixels right of the
    // section's left edge and at half the header's height, which also holds when the columns are
    // scrolled sideways.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(table->cellAt(row, column)->text(QAccessible::Name),
                 model->index(row, column).data().toString());
    }
}

void AccessibilityTest::inPlaceControlsAreNamedAfterTheirColumns() {
    CAssignTargetsDlg* dialogShown = OpenAssign();
    QVERIFY(dialogShown);
    CAssignTargetsDlg& dialog = *dialogShown;
    auto* view = FindControl<QTreeView>(&dialog, CAssignTargetsDlg::kIdList);
    const QAbstractItemModel* model = view->model();
    // The first row is selected at the start; a click on its text opens the editor.
    const QRect cell = view->visualRect(model->index(0, CAssignModel::kColSendText));
    // visualRect() gives viewport coordinates, so the click has to go to the viewport and not to
    // the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    auto* editor = FindControl<QLineEdit>(&dialog, CAssignTargetsDlg::kIdTextEditor);
    // Waits with the event loop running, because the editor need not be open the moment the click
    // returns.
    QTRY_VERIFY(editor->isVisible());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(editor);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QCOMPARE(face->text(QAccessible::Name),
             model->headerData(CAssignModel::kColSendText, Qt::Horizontal).toString());
    // The comparison before ties the name to the column's heading, and this one fixes the wording
    // of both.
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Alternativ-Text"));

    // Nothing is clicked to open the recipient list or its button, so their role and names have to
    // be in place beforehand.
    auto* recipients = FindControl<QListWidget>(&dialog, CAssignTargetsDlg::kIdRecipientList);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(recipients);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name),
             model->headerData(CAssignModel::kColTarget, Qt::Horizontal).toString());
    // Two empty strings would pass the comparison above, so the heading must also have a text.
    QVERIFY(!list->text(QAccessible::Name).isEmpty());
    auto* drop = FindControl(&dialog, CAssignTargetsDlg::kIdDropButton);
    QVERIFY(!QAccessible::queryAccessibleInterface(drop)->text(QAccessible::Name).isEmpty());
}

void AccessibilityTest::countLineNameHasNoBlankAtItsStart() {
    CPreselectDlg* dialogShown = OpenPreselect();
    QVERIFY(dialogShown);
    CPreselectDlg& dialog = *dialogShown;
    auto* count = FindControl<QLabel>(&dialog, CPreselectDlg::kIdCount);
    QVERIFY(count);
    // The line keeps its text as the program writes it, with a blank at the start.
    QVERIFY(count->text().startsWith(u' '));
    const QString name = QAccessible::queryAccessibleInterface(count)->text(QAccessible::Name);
    // The name is the line without its outer blanks; the text inside must be the same.
    QCOMPARE(name, count->text().trimmed());
    QVERIFY(name.contains(QStringLiteral("Meldungen")));
    // A new count, with only the selected messages shown, is named afresh.
    const QString before = count->text();
    auto* only = FindControl(&dialog, CPreselectDlg::kIdOnlySelected);
    // The click goes near the left edge and not to the centre, which in a control wider than its
    // contents may be an empty area that does not react.
    QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, only->height() / 2));
    // The count has to change first; otherwise the comparison below would only check the old name
    // again.
    QVERIFY(count->text() != before);
    QCOMPARE(QAccessible::queryAccessibleInterface(count)->text(QAccessible::Name),
             count->text().trimmed());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so moc's output is
// included below, after the class it describes.
MORLEC_GUI_TEST_MAIN(AccessibilityTest)

#include "accessibility_test.moc"
