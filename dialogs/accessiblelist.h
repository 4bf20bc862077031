#pragma once

// What screen readers see of a report list (CAlarmListView): a table, named as the list is
// named, whose children are the column headings and then the cells row by row. Qt shows a
// tree view as a tree, which a reader announces as a nameless outline of one level; these
// lists are flat tables of messages. The children are numbered as the tree view numbers
// them in its own focus and selection notices (the headings' row first, then one row per
// message), so those notices name the right cell.

#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPair>

class CAlarmListView;

class CAccessibleList : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CAccessibleList(CAlarmListView* list);
    ~CAccessibleList() override;
    CAccessibleList(const CAccessibleList&) = delete;
    CAccessibleList& operator=(const CAccessibleList&) = delete;

    CAlarmListView* List() const;

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The heading of a column, as the cells name it.
    QAccessibleInterface* HeadingAt(int column) const;

private:
    // The interface of a cell or, for row -1, of a heading; made on first use and kept
    // until the rows change.
    QAccessibleInterface* Cell(int row, int column) const;
    void ForgetCells();

    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
};
