#pragma once

// One cell of a report list, or one of its column headings, as screen readers see it: its
// text, its place, whether it is selected, ticked or has the focus. It stands for a place in
// the list (row and column), not for a message, so it never points at a row that is gone:
// the list's interface forgets its cells whenever the rows change.

#include <QAccessibleInterface>
#include <QPointer>

class CAccessibleList;
class CAlarmListView;
class QModelIndex;

class CAccessibleListCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // row -1 is the heading of column.
    CAccessibleListCell(CAlarmListView* list, int row, int column);

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface (the headings have none)
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    bool IsHeading() const { return m_row < 0; }

private:
    QModelIndex Index() const;

    QPointer<CAlarmListView> m_list;
    int m_row;
    int m_column;
};
