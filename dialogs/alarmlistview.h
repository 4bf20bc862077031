#pragma once

// The report list of the selection dialogs: one row per message, every column a field,
// whole rows selected, several at a time, no editors of its own. Made for lists of 100,000
// rows: all rows are of one height, and a change of many rows repaints only those in view.

#include <QTreeView>

class CAlarmListView : public QTreeView {
    Q_OBJECT

public:
    explicit CAlarmListView(QWidget* parent = nullptr);

    // The heading of the sort column shows the ascending arrow; -1 shows none. The lists
    // sort ascending only, so a click on a heading never shows the other direction.
    void ShowSortColumn(int column);

protected:
    // The tree view walks every row of a changed range to find the rectangle to repaint;
    // "alle" on 100,000 rows would take longer than the change itself. The rows are all
    // alike and have no editors, so only the part of the range in view is passed on.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};
