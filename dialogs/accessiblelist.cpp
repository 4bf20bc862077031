/*
 * Presents the list's model as a table and makes an interface for a cell only when it is asked
 * for. The lookups by child number, screen point, focus, selection or row and column all end in
 * Cell, which registers new cells with QAccessible and keeps their ids in m_cells. Headings are
 * kept there too, under row -1. ForgetCells empties that store when the model changes and when the
 * list's interface goes. Counts and selection are not stored but read from the view each time.
 */
#include "dialogs/accessiblelist.h"

#include <algorithm>
#include <utility>

#include <QHeaderView>
#include <QItemSelectionModel>

#include "dialogs/accessiblelistcell.h"
#include "dialogs/alarmlistview.h"

CAccessibleList::CAccessibleList(CAlarmListView* list)
    : QAccessibleWidget(list, QAccessible::Table) {}

CAccessibleList::~CAccessibleList() {
    // The cells are registered with QAccessible and would stay there after the list's interface is
    // gone.
    ForgetCells();
}

CAlarmListView* CAccessibleList::List() const {
    return static_cast<CAlarmListView*>(widget());
}

void* CAccessibleList::interface_cast(QAccessible::InterfaceType type) {
    // The reader turns the void pointer back into a QAccessibleTableInterface. That is the second
    // base class, so the cast must be made before the type is lost.
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int CAccessibleList::columnCount() const {
    const QAbstractItemModel* model = List()->model();
    // A view without a model counts as an empty table.
    return model ? model->columnCount() : 0;
}

int CAccessibleList::rowCount() const {
    const QAbstractItemModel* model = List()->model();
    return model ? model->rowCount() : 0;
}

// The headings' row is counted whether or not it is shown, as the tree view counts it.
int CAccessibleList::childCount() const {
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface* CAccessibleList::child(int index) const {
    const int columns = columnCount();
    // Without columns there are no children, and the division below needs a divisor other than 0.
    if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
    // With 4 columns, children 0 to 3 are the headings; child 9 gives 9 / 4 - 1 = row 1 and 9 % 4
    // = column 1.
    return Cell(index / columns - 1, index % columns);
}

int CAccessibleList::indexOfChild(const QAccessibleInterface* child) const {
    // An interface with another parent, such as a cell of another list, is turned down before the
    // cast.
    if (!child || child->parent() != this) return -1;
    const auto* cell = static_cast<const CAccessibleListCell*>(child);
    // The reverse of child: row 1, column 1 of 4 columns gives 2 * 4 + 1 = 9. A heading's row -1
    // makes the first term 0.
    return (cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
}

QAccessibleInterface* CAccessibleList::childAt(int x, int y) const {
    const CAlarmListView* list = List();
    const QPoint global(x, y);
    const QHeaderView* header = list->header();
    if (header->isVisible()) {
        const QPoint inHeader = header->mapFromGlobal(global);
        if (header->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader.x());
            // Right of the last section the header answers -1, and no heading is there.
            return column >= 0 ? HeadingAt(column) : nullptr;
        }
    }
    // indexAt expects coordinates of the viewport, not of the list, whose frame and header lie
    // outside it.
    const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(global));
    return index.isValid() ? Cell(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* CAccessibleList::focusChild() const {
    const QModelIndex current = List()->currentIndex();
    if (!current.isValid()) return nullptr;
    return Cell(current.row(), current.column());
}

QAccessibleInterface* CAccessibleList::cellAt(int row, int column) const {
    // Row -1 is refused here although Cell knows it; headings are reached through HeadingAt.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return Cell(row, column);
}

QAccessibleInterface* CAccessibleList::HeadingAt(int column) const {
    if (column < 0 || column >= columnCount()) return nullptr;
    return Cell(-1, column);
}

QString CAccessibleList::columnDescription(int column) const {
    const QAbstractItemModel* model = List()->model();
    return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

QString CAccessibleList::rowDescription(int) const {
    return QString();
}

// Whole rows are selected: a selected row's cells are all selected.
int CAccessibleList::selectedCellCount() const {
    // Three selected rows of five columns make 15 cells.
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> CAccessibleList::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    const int columns = columnCount();
    // selectedRows is sorted, so the cells come from top to bottom and, within a row, by column.
    for (int row : selectedRows()) {
        for (int column = 0; column < columns; ++column) cells << Cell(row, column);
    }
    return cells;
}

int CAccessibleList::selectedRowCount() const {
    const QItemSelectionModel* selection = List()->selectionModel();
    return selection ? static_cast<int>(selection->selectedRows().size()) : 0;
}

QList<int> CAccessibleList::selectedRows() const {
    QList<int> rows;
    if (const QItemSelectionModel* selection = List()->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows()) rows << index.row();
    }
    // The selection model lists rows by its selection ranges, which need not follow the order on
    // screen.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CAccessibleList::isRowSelected(int row) const {
    const QItemSelectionModel* selection = List()->selectionModel();
    return selection && selection->isRowSelected(row, QModelIndex());
}

bool CAccessibleList::selectRow(int row) {
    QItemSelectionModel* selection = List()->selectionModel();
    if (!selection || row < 0 || row >= rowCount()) return false;
    // Without the Clear flag the rows already selected stay so; Rows widens the index in column 0
    // to the whole row.
    selection->select(List()->model()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool CAccessibleList::unselectRow(int row) {
    QItemSelectionModel* selection = List()->selectionModel();
    if (!selection || row < 0 || row >= rowCount()) return false;
    // Takes only this row out of the selection.
    selection->select(List()->model()->index(row, 0),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void CAccessibleList::modelChange(QAccessibleTableModelChangeEvent*) {
    // Rows came, went or moved: a kept cell could name the wrong message.
    ForgetCells();
}

QAccessibleInterface* CAccessibleList::Cell(int row, int column) const {
    const QPair<int, int> key(row, column);
    // value gives 0 for a key not yet stored, and 0 is no id that Qt hands out.
    if (const QAccessible::Id id = m_cells.value(key)) return QAccessible::accessibleInterface(id);
    auto* cell = new CAccessibleListCell(List(), row, column);
    // Registering passes ownership to QAccessible; only the id is kept, and ForgetCells deletes by
    // it.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

void CAccessibleList::ForgetCells() {
    // Deleting an id also deletes its cell, so pointers obtained from Cell earlier must not be
    // used afterwards.
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    // Cleared as well, so that Cell makes new interfaces instead of looking up deleted ids.
    m_cells.clear();
}
