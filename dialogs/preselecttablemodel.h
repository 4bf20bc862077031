#pragma once

// The preselection list's item model: the rows of CPreselectModel, the message's number,
// text and class name, and a check box in the first column that is the record's mark.

#include "dialogs/alarmtablemodel.h"

class CPreselectModel;

class CPreselectTableModel : public CAlarmTableModel {
    Q_OBJECT

public:
    // model must outlive this object, which listens to it until its end.
    explicit CPreselectTableModel(CPreselectModel& model, QObject* parent = nullptr);
    ~CPreselectTableModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A click on a heading: always ascending, and nothing when column is the sort column
    // already, so order is not used.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    int GetModelRowCount() const override;
    int GetModelRecord(int row) const override;
    int GetModelRecordCount() const override;

private:
    CPreselectModel& m_model;
};
