/*
 * Adapts the preselection model to Qt's item views: cell texts, marks, row counts and record
 * numbers are fetched from it on request, and no copy is kept here. Check box changes and sorting
 * go the other way, into that model, which reports back through the listener set on construction.
 */
#include "dialogs/preselecttablemodel.h"

#include "platform/qttext/qttext.h"
#include "station/preselectmodel.h"

namespace {

// Runs before the base class is constructed, so it uses static calls only; position in the vector
// is the column number.
std::vector<std::string> Headings() {
    std::vector<std::string> headings;
    for (int column = 0; column < CPreselectModel::kColumnCount; ++column)
        headings.push_back(CPreselectModel::GetColumnHeading(column));
    return headings;
}

}  // namespace

CPreselectTableModel::CPreselectTableModel(CPreselectModel& model, QObject* parent)
    : CAlarmTableModel(Headings(), parent), m_model(model) {
    m_model.SetListener(this);
}

CPreselectTableModel::~CPreselectTableModel() {
    m_model.SetListener(nullptr);
}

QVariant CPreselectTableModel::data(const QModelIndex& index, int role) const {
    // Stops stale or foreign indexes before their row reaches the model.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == Qt::DisplayRole) return ToQString(m_model.GetCellText(index.row(), index.column()));
    if (role == Qt::CheckStateRole && index.column() == CPreselectModel::kColNumber)
        return m_model.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

// Only the value 2, Qt::Checked, sets the mark; a bool true converts to 1 and would clear it.
bool CPreselectTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != CPreselectModel::kColNumber ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // The model tells the view of the change itself.
    m_model.SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CPreselectTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = CAlarmTableModel::flags(index);
    if (index.isValid() && index.column() == CPreselectModel::kColNumber)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void CPreselectTableModel::sort(int column, Qt::SortOrder order) {
    (void)order;
    Reorder([&] { m_model.Sort(column); });
}

int CPreselectTableModel::GetModelRowCount() const {
    return m_model.GetRowCount();
}

int CPreselectTableModel::GetModelRecord(int row) const {
    return m_model.GetRecord(row);
}

// Counts the records the filters hide too, so it can exceed GetModelRowCount.
int CPreselectTableModel::GetModelRecordCount() const {
    return m_model.GetAlarms().GetSize();
}
