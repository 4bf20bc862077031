#include "station/assignmodel.h"

#include <utility>

#include "station/alarmsort.h"
#include "station/boxentries.h"
#include "station/rowlistener.h"

namespace {

constexpr unsigned kColumnHeadings = 106;  // "Nummer;WinCC-Text;Alternativ-Text;Empfänger"

EAlarmSortKey SortKeyOf(int column) {
    switch (column) {
        case CAssignModel::kColNumber:
            return EAlarmSortKey::kNumber;
        case CAssignModel::kColText:
            return EAlarmSortKey::kText;
        case CAssignModel::kColSendText:
            return EAlarmSortKey::kSendText;
        case CAssignModel::kColTarget:
            return EAlarmSortKey::kTarget;
        default:
            return EAlarmSortKey::kNone;
    }
}

}  // namespace

CAssignModel::CAssignModel(CWinCCAlarmArray& alarms, const CStringArray& targets)
    : m_pAlarms(&alarms), m_Alarms(alarms), m_recipientEntries(MakeBoxEntries("", targets)) {
    const CWinCCAlarmArray& copy = m_Alarms;
    for (int i = 0; i < copy.GetSize(); ++i) {
        if (copy[i].m_bActive) m_rows.push_back(i);
    }
    // The rows open in the order of the numbers, as a click on "Nummer" sorts them, so that
    // 9 stands before 10 and the heading shows the order.
    SortAlarmRows(m_rows, m_Alarms, EAlarmSortKey::kNumber);
    m_rowOfRecord.assign(static_cast<size_t>(copy.GetSize()), -1);
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rowOfRecord[static_cast<size_t>(m_rows[row])] = static_cast<int>(row);
}

std::string CAssignModel::GetColumnHeading(int column) {
    if (column < 0 || column >= kColumnCount) return std::string();
    return UtilsGetField(UtilsLoadText(kColumnHeadings), column + 1, ';', true);
}

std::string CAssignModel::GetHint() const {
    if (m_rows.empty()) {
        return "Keine Meldung ist zur Weiterleitung ausgew\xe4hlt. Die Meldungen w\xe4hlen Sie "
               "mit \"Vorauswahl festlegen...\".";
    }
    return "Text bearbeiten: F2, Eingabe, Doppelklick; Empf\xe4nger w\xe4hlen: Alt+Unten, "
           "Klick auf \"v\"";
}

std::string CAssignModel::GetCellText(int row, int column) const {
    const CWinCCAlarm& alarm = m_Alarms[GetRecord(row)];
    switch (column) {
        case kColNumber:
            return UtilsLongToText(alarm.GetNumber());
        case kColText:
            return alarm.m_strText;
        case kColSendText:
            return alarm.m_strSendText;
        case kColTarget:
            return alarm.m_strTarget;
        default:
            return std::string();
    }
}

void CAssignModel::Sort(int column) {
    m_nSortColumn = column;
    // Row numbers change their meaning below, so the listener is told before the first move and
    // again only once both tables agree.
    if (m_pListener) m_pListener->OnRowsAboutToReset();
    SortAlarmRows(m_rows, m_Alarms, SortKeyOf(column));
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rowOfRecord[static_cast<size_t>(m_rows[row])] = static_cast<int>(row);
    if (m_pListener) m_pListener->OnRowsReset();
}

std::string CAssignModel::BeginEditText(int row) {
    if (!IsRow(row)) return std::string();
    m_nEditRecord = GetRecord(row);
    return std::as_const(m_Alarms)[m_nEditRecord].m_strSendText;
}

int CAssignModel::CommitText(const std::string& text) {
    if (m_nEditRecord < 0) return -1;
    m_Alarms[m_nEditRecord].m_strSendText = text;
    int row = RowOf(m_nEditRecord);
    // Closed before the listener is told, so a listener that asks IsEditingText during the call
    // gets false.
    m_nEditRecord = -1;
    RowChanged(row);
    return row;
}

int CAssignModel::OpenRecipientList(int row) {
    if (!IsRow(row)) return -1;
    m_nListRecord = GetRecord(row);
    return FindBoxEntry(m_recipientEntries, std::as_const(m_Alarms)[m_nListRecord].m_strTarget);
}

bool CAssignModel::SetRecipient(int row, int entry) {
    if (!IsRow(row) || entry < 0 || entry >= static_cast<int>(m_recipientEntries.size()))
        return false;
    // Works from the row passed in, not from the opened list, and leaves m_nListRecord set until
    // CloseRecipientList.
    m_Alarms[GetRecord(row)].m_strTarget = m_recipientEntries[static_cast<size_t>(entry)];
    RowChanged(row);
    return true;
}

void CAssignModel::Ok(const std::optional<std::string>& pendingText) {
    // Without pendingText the content of an open editor is not stored; a pendingText with no
    // editor open is ignored.
    if (pendingText && IsEditingText()) CommitText(*pendingText);
    *m_pAlarms = m_Alarms;
}

int CAssignModel::RowOf(int record) const {
    return record < 0 ? -1 : m_rowOfRecord[static_cast<size_t>(record)];
}

void CAssignModel::RowChanged(int row) {
    if (m_pListener && row >= 0) m_pListener->OnRowsChanged(row, row);
}
