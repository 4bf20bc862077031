/*
 * Shows a CAssignModel in Qt's item views. Cell texts are fetched from the model at each request,
 * and a sort runs inside the base class's Reorder, which keeps selection and current row on their
 * records.
 */
#include "dialogs/assigntablemodel.h"

#include "platform/qttext/qttext.h"
#include "station/assignmodel.h"

namespace {

std::vector<std::string> Headings() {
    std::vector<std::string> headings;
    for (int column = 0; column < CAssignModel::kColumnCount; ++column)
        headings.push_back(CAssignModel::GetColumnHeading(column));
    return headings;
}

}  // namespace

CAssignTableModel::CAssignTableModel(CAssignModel& model, QObject* parent)
    : CAlarmTableModel(Headings(), parent), m_model(model) {
    m_model.SetListener(this);
}

CAssignTableModel::~CAssignTableModel() {
    // The station model outlives this object, so it must drop its pointer here or its next report
    // would reach a destroyed listener.
    m_model.SetListener(nullptr);
}

QVariant CAssignTableModel::data(const QModelIndex& index, int role) const {
    // The index check runs before any access, so GetCellText is only asked for cells inside the
    // current row and column counts.
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    return ToQString(m_model.GetCellText(index.row(), index.column()));
}

void CAssignTableModel::sort(int column, Qt::SortOrder order) {
    (void)order;
    Reorder([&] { m_model.Sort(column); });
}

int CAssignTableModel::GetModelRowCount() const {
    return m_model.GetRowCount();
}

int CAssignTableModel::GetModelRecord(int row) const {
    return m_model.GetRecord(row);
}

int CAssignTableModel::GetModelRecordCount() const {
    return m_model.GetAlarms().GetSize();
}
