#pragma once

// The part that both selection dialogs' item models share: a flat table whose rows are the
// rows of a station model, each standing for one record of its working copy. The station
// model reports its changes through IRowListener; a refill becomes a reset, a new order a
// layout change that keeps the selection and the current row on their records.

#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QStringList>

#include "station/rowlistener.h"

class CAlarmTableModel : public QAbstractTableModel, protected IRowListener {
    Q_OBJECT

public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    // headings: the column headings, Latin-1.
    CAlarmTableModel(const std::vector<std::string>& headings, QObject* parent);

    virtual int GetModelRowCount() const = 0;
    // Index in the working copy of the record that row stands for.
    virtual int GetModelRecord(int row) const = 0;
    virtual int GetModelRecordCount() const = 0;

    // Runs reorder, which may only change the order of the rows, as a layout change.
    void Reorder(const std::function<void()>& reorder);

    void OnRowsAboutToReset() override;
    void OnRowsReset() override;
    void OnRowsChanged(int first, int last) override;

private:
    QStringList m_headings;
    bool m_bReordering = false;
    // The persistent indexes of the views and the records they stood on before a reorder.
    QModelIndexList m_movingIndexes;
    std::vector<int> m_movingRecords;
};
