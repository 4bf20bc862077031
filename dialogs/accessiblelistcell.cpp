/*
 * Describes one place in the list by asking the view and its model afresh at each call; only the
 * row, the column and a guarded pointer to the view are stored. Most answers first check isValid,
 * since the view may be gone or the table may have shrunk. Headings, at row -1, take their text
 * and rectangle from the header side, cells from a model index. The way back to the table leads
 * through parent, which finds the list's interface by its widget.
 */
#include "dialogs/accessiblelistcell.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QWidget>

#include "dialogs/accessiblelist.h"
#include "dialogs/alarmlistview.h"

CAccessibleListCell::CAccessibleListCell(CAlarmListView* list, int row, int column)
    : m_list(list), m_row(row), m_column(column) {}

QModelIndex CAccessibleListCell::Index() const {
    // A heading has no index in the model; the invalid one returned makes isSelected answer false
    // for it.
    if (!m_list || !m_list->model() || IsHeading()) return QModelIndex();
    return m_list->model()->index(m_row, m_column);
}

bool CAccessibleListCell::isValid() const {
    if (!m_list || !m_list->model()) return false;
    const QAbstractItemModel* model = m_list->model();
    // Row -1 passes as the heading. With 10 rows, -1 to 9 are valid and row 10 is not.
    return m_column >= 0 && m_column < model->columnCount() && m_row >= -1 &&
           m_row < model->rowCount();
}

QWindow* CAccessibleListCell::window() const {
    QAccessibleInterface* list = parent();
    return list ? list->window() : nullptr;
}

QAccessibleInterface* CAccessibleListCell::parent() const {
    // The QPointer turns null when the view is destroyed, so a cell that outlives it has no
    // parent.
    return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
}

QString CAccessibleListCell::text(QAccessible::Text t) const {
    if (!isValid()) return QString();
    const QAbstractItemModel* model = m_list->model();
    switch (t) {
        case QAccessible::Name:
            if (IsHeading()) return model->headerData(m_column, Qt::Horizontal).toString();
            return Index().data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return IsHeading()
                       ? model->headerData(m_column, Qt::Horizontal, Qt::ToolTipRole).toString()
                       : Index().data(Qt::ToolTipRole).toString();
        default:
            return QString();
    }
}

QRect CAccessibleListCell::rect() const {
    if (!isValid()) return QRect();
    if (IsHeading()) {
        const QHeaderView* header = m_list->header();
        // A hidden header has no place on the screen; state then reports its headings as
        // invisible.
        if (header->isHidden()) return QRect();
        // The section's position already allows for sideways scrolling and is relative to the
        // header's viewport, hence the mapping through that and not the list's.
        const QRect section(header->sectionViewportPosition(m_column), 0,
                            header->sectionSize(m_column), header->height());
        return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    // visualRect is relative to the list's viewport.
    const QRect cell = m_list->visualRect(Index());
    if (!cell.isValid()) return QRect();
    return QRect(m_list->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role CAccessibleListCell::role() const {
    return IsHeading() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State CAccessibleListCell::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QRect shown = rect();
    const QRect view(m_list->viewport()->mapToGlobal(QPoint(0, 0)), m_list->viewport()->size());
    // A cell scrolled out of view is invisible. Headings lie outside the list's viewport, so they
    // are not measured against it.
    if (!shown.isValid() || (!IsHeading() && !view.intersects(shown))) state.invisible = true;
    // Selection, focus and ticks below belong to cells only.
    if (IsHeading()) return state;
    const QModelIndex index = Index();
    const Qt::ItemFlags flags = index.flags();
    if (flags & Qt::ItemIsSelectable) {
        state.selectable = true;
        state.multiSelectable = m_list->selectionMode() == QAbstractItemView::ExtendedSelection;
        state.extSelectable = state.multiSelectable;
        state.selected = isSelected();
    }
    state.focusable = true;
    // At most one cell has the focus: the current one, and only while the list itself has it.
    state.focused = m_list->hasFocus() && m_list->currentIndex() == index;
    if (flags & Qt::ItemIsUserCheckable) {
        state.checkable = true;
        // A partly checked item counts as not checked.
        state.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    return state;
}

void* CAccessibleListCell::interface_cast(QAccessible::InterfaceType type) {
    // Headings offer no cell interface.
    if (type == QAccessible::TableCellInterface && !IsHeading())
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

bool CAccessibleListCell::isSelected() const {
    const QModelIndex index = Index();
    return index.isValid() && m_list->selectionModel() &&
           m_list->selectionModel()->isSelected(index);
}

QList<QAccessibleInterface*> CAccessibleListCell::columnHeaderCells() const {
    QAccessibleInterface* list = parent();
    if (!list || IsHeading()) return {};
    // The query returns the general interface type; if it is not a CAccessibleList, the result is
    // an empty list.
    auto* table = dynamic_cast<CAccessibleList*>(list);
    QAccessibleInterface* heading = table ? table->HeadingAt(m_column) : nullptr;
    return heading ? QList<QAccessibleInterface*>{heading} : QList<QAccessibleInterface*>{};
}
