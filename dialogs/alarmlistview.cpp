/*
 * Sets up a QTreeView as a flat table and narrows notices of changed rows to those in view.
 * ShowSortColumn only moves the mark in the header; it sorts nothing. dataChanged relies on rows
 * being read from the model when they are painted.
 */
#include "dialogs/alarmlistview.h"

#include <algorithm>

#include <QHeaderView>

#include "dialogs/accessibility.h"

CAlarmListView::CAlarmListView(QWidget* parent) : QTreeView(parent) {
    // Screen readers see the list as a table (CAccessibleList).
    InstallAccessibleInterfaces();
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    // No column is marked until a caller names one.
    ShowSortColumn(-1);
}

void CAlarmListView::ShowSortColumn(int column) {
    header()->setSortIndicator(column, Qt::AscendingOrder);
}

void CAlarmListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
    // One row is cheap enough to pass on as it is; an invalid index gives no range to cut.
    if (topLeft.row() == bottomRight.row() || !topLeft.isValid() || !bottomRight.isValid()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QModelIndex firstShown = indexAt(QPoint(0, 0));
    // No row at the top edge means that none is in view.
    if (!firstShown.isValid()) return;
    const QModelIndex lastShown = indexAt(QPoint(0, viewport()->height() - 1));
    // When the rows end above the bottom edge, the model's last row is the limit.
    const int lastRow = lastShown.isValid() ? lastShown.row() : model()->rowCount() - 1;
    // A change of rows 0 to 99999 with 500 to 530 in view is passed on as 500 to 530.
    const int first = std::max(topLeft.row(), firstShown.row());
    const int last = std::min(bottomRight.row(), lastRow);
    if (first > last) return;
    QTreeView::dataChanged(model()->index(first, topLeft.column()),
                           model()->index(last, bottomRight.column()), roles);
}
