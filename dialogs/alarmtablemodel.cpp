/*
 * Serves rows that each stand for a numbered record, relying on GetModelRowCount, GetModelRecord
 * and GetModelRecordCount for the data. OnRowsAboutToReset must come before the rows change and
 * OnRowsReset after. Outside Reorder the pair resets the model; inside it they announce a new
 * layout and move the persistent indexes, so that selection and current row stay with their
 * records.
 */
#include "dialogs/alarmtablemodel.h"

#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"

CAlarmTableModel::CAlarmTableModel(const std::vector<std::string>& headings, QObject* parent)
    : QAbstractTableModel(parent) {
    for (const std::string& heading : headings) m_headings.append(UiText(heading));
}

int CAlarmTableModel::rowCount(const QModelIndex& parent) const {
    // In a table only the invalid root index has rows below it.
    return parent.isValid() ? 0 : GetModelRowCount();
}

int CAlarmTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant CAlarmTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    if (section < 0 || section >= m_headings.size()) return QVariant();
    return m_headings[section];
}

Qt::ItemFlags CAlarmTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The rows never have children; saying so spares the tree view a question per row.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CAlarmTableModel::Reorder(const std::function<void()>& reorder) {
    // Both notices must arrive while reorder runs; the flag is down again afterwards.
    m_bReordering = true;
    reorder();
    m_bReordering = false;
}

void CAlarmTableModel::OnRowsAboutToReset() {
    if (!m_bReordering) {
        beginResetModel();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal, because views and selection models may create persistent indexes in
    // answer to it.
    m_movingIndexes = persistentIndexList();
    m_movingRecords.clear();
    m_movingRecords.reserve(static_cast<size_t>(m_movingIndexes.size()));
    for (const QModelIndex& index : m_movingIndexes)
        m_movingRecords.push_back(index.isValid() ? GetModelRecord(index.row()) : -1);
}

void CAlarmTableModel::OnRowsReset() {
    if (!m_bReordering) {
        endResetModel();
        return;
    }
    // Where each record stands now; a reorder keeps every row, so each one is found.
    std::vector<int> rowOfRecord(static_cast<size_t>(GetModelRecordCount()), -1);
    for (int row = 0; row < GetModelRowCount(); ++row)
        rowOfRecord[static_cast<size_t>(GetModelRecord(row))] = row;
    QModelIndexList moved;
    moved.reserve(m_movingIndexes.size());
    for (qsizetype i = 0; i < m_movingIndexes.size(); ++i) {
        const int record = m_movingRecords[static_cast<size_t>(i)];
        const int row = record < 0 ? -1 : rowOfRecord[static_cast<size_t>(record)];
        // The column is kept. An index without a row still gets an entry, since the two lists are
        // matched by position.
        moved.append(row < 0 ? QModelIndex() : index(row, m_movingIndexes[i].column()));
    }
    // Must precede layoutChanged, in answer to which views read their indexes again.
    changePersistentIndexList(m_movingIndexes, moved);
    m_movingIndexes.clear();
    m_movingRecords.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CAlarmTableModel::OnRowsChanged(int first, int last) {
    // Both rows are included, over all columns; with no roles named, every role counts as changed.
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}
