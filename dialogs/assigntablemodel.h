#pragma once

// The assignment list's item model: the rows of CAssignModel with the message's number,
// WinCC text, alternative text and recipient. The cells are changed by the list's in-place
// controls through the station model, never by the view's own editors.

#include "dialogs/alarmtablemodel.h"

class CAssignModel;

class CAssignTableModel : public CAlarmTableModel {
    Q_OBJECT

public:
    // model must outlive this object, which listens to it until its end.
    explicit CAssignTableModel(CAssignModel& model, QObject* parent = nullptr);
    ~CAssignTableModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A click on a heading sorts ascending every time, so order is not used.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    int GetModelRowCount() const override;
    int GetModelRecord(int row) const override;
    int GetModelRecordCount() const override;

private:
    CAssignModel& m_model;
};
