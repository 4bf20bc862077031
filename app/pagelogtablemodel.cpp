/*
 * Feeds page log rows to Qt's table views from one of two sources, a live view model or a plain
 * vector. Every read of a row goes through Count and RowAt, which pick the source, and cell texts
 * are translated on the way out. Changes must arrive as Begin and End pairs around the change
 * itself, and a fetch asked for between the two is put off.
 */
#include "app/pagelogtablemodel.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QStyle>

#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"
#include "station/pagelogcells.h"

CPageLogTableModel::CPageLogTableModel(CPageLogView& view, QObject* parent)
    : QAbstractTableModel(parent), m_view(&view) {}

// Keeps only the vector's address, so the vector must outlive the model and must not be a
// temporary.
CPageLogTableModel::CPageLogTableModel(const std::vector<PageLogEntry>& rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(&rows) {}

size_t CPageLogTableModel::Count() const {
    return m_view ? m_view->RowCount() : m_rows->size();
}

const PageLogEntry& CPageLogTableModel::RowAt(size_t index) const {
    return m_view ? m_view->Row(index) : (*m_rows)[index];
}

int CPageLogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Count());
}

int CPageLogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kPageLogColumns;
}

QString CPageLogTableModel::TimeText(int64_t at) {
    return QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant CPageLogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= Count())
        return {};
    const PageLogEntry& row = RowAt(static_cast<size_t>(index.row()));
    const auto column = static_cast<PageLogColumn>(index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        if (column == PageLogColumn::kTime) return TimeText(row.at);
        const PageLogCell cell = PageLogCellOf(row, column);
        // The text is the program's own and is translated; the data is shown as it stands. Text
        // "A" with data "B" reads "A: B", while data alone gets no colon.
        QString text = cell.text.empty() ? QString() : UiText(cell.text);
        if (!cell.data.empty()) {
            if (!text.isEmpty()) text += QStringLiteral(": ");
            text += ToQString(cell.data);
        }
        return text;
    }
    // A fault is marked by a sign, not by colour alone, where the list says what became of
    // the event.
    if (role == Qt::DecorationRole && PageLogIsFault(row) &&
        (column == PageLogColumn::kOutcome || column == PageLogColumn::kAckInWinCC) &&
        !PageLogCellOf(row, column).text.empty()) {
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    if (role == Qt::TextAlignmentRole && column == PageLogColumn::kNumber)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CPageLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kPageLogColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    return UiText(std::string(PageLogHeading(static_cast<PageLogColumn>(section))));
}

bool CPageLogTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_view && m_view->CanShowMore();
}

void CPageLogTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_view) return;
    // ShowMore may insert rows at once, and Qt does not allow an insertion to begin inside another
    // change. While one is being told, the call is queued and runs after it.
    if (!m_bTelling) {
        m_view->ShowMore();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { m_view->ShowMore(); }, Qt::QueuedConnection);
}

void CPageLogTableModel::BeginReset() {
    // Set before Qt is told, since views react from within these calls; EndReset clears it after
    // the last of them.
    m_bTelling = true;
    beginResetModel();
}

void CPageLogTableModel::EndReset() {
    endResetModel();
    m_bTelling = false;
}

void CPageLogTableModel::BeginInsert(size_t first, size_t count) {
    m_bTelling = true;
    // Qt takes the last row inclusively, so count must be at least 1: first 0 and count 3 give
    // rows 0 to 2.
    beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}

void CPageLogTableModel::EndInsert() {
    endInsertRows();
    m_bTelling = false;
}
