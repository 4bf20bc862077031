#include "station/preselectmodel.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "lib/utils/utils.h"
#include "station/alarmsort.h"
#include "station/boxentries.h"
#include "station/rowlistener.h"
#include "station/wildcard.h"

namespace {

constexpr unsigned kColumnHeadings = 105;  // "Nummer;Text;Klasse"
constexpr unsigned kCountLine = 112;       // " %ld von %ld Meldungen"
constexpr const char* kAllFilter = "*";

std::string TrimWhiteSpace(const std::string& text) {
    constexpr std::string_view kWhite = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(kWhite);
    // Text that is all white space ends here, because substr would throw on npos. For " 10* "
    // first is 1 and last is 3, so three characters remain.
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(kWhite);
    return text.substr(first, last - first + 1);
}

// An edit field's text as a filter: an empty field shows everything.
std::string FilterOfField(const std::string& field) {
    std::string filter = TrimWhiteSpace(field);
    return filter.empty() ? std::string(kAllFilter) : filter;
}

EAlarmSortKey SortKeyOf(int column) {
    switch (column) {
        case CPreselectModel::kColNumber:
            return EAlarmSortKey::kNumber;
        case CPreselectModel::kColText:
            return EAlarmSortKey::kText;
        case CPreselectModel::kColClass:
            return EAlarmSortKey::kClass;
        default:
            return EAlarmSortKey::kNone;
    }
}

// Gives GetCellText something that outlives the call, as it returns a reference.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

CPreselectModel::CPreselectModel(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                                 IPreselectFilterStore& filters)
    : m_pClasses(&classes), m_pAlarms(&alarms), m_pFilterStore(&filters), m_Alarms(alarms) {
    const int records = m_Alarms.GetSize();
    m_numberTexts.reserve(static_cast<size_t>(records));
    m_classSlots.reserve(static_cast<size_t>(records));
    // Class numbers are 16 bits wide, so there are at most 65,536 slots.
    std::unordered_map<uint16_t, uint16_t> slotOfClass;
    for (int i = 0; i < records; ++i) {
        const CWinCCAlarm& alarm = std::as_const(m_Alarms)[i];
        m_numberTexts.push_back(UtilsLongToText(alarm.GetNumber()));
        auto [slot, added] =
            slotOfClass.try_emplace(alarm.m_wClass, static_cast<uint16_t>(m_classNames.size()));
        if (added) m_classNames.push_back(m_pClasses->GetName(alarm.m_wClass));
        m_classSlots.push_back(slot->second);
        if (alarm.m_bActive) ++m_nChecked;
    }
}

std::string CPreselectModel::GetColumnHeading(int column) {
    if (column < 0 || column >= kColumnCount) return std::string();
    // Fields count from 1 and columns from 0: column 2 reads field 3, "Klasse".
    return UtilsGetField(UtilsLoadText(kColumnHeadings), column + 1, ';', true);
}

void CPreselectModel::Open() {
    PreselectFilters stored = m_pFilterStore->ReadFilters();
    m_strFilterNumber = std::move(stored.m_strFilterNumber);
    m_strFilterText = std::move(stored.m_strFilterText);
    m_strFilterClass = std::move(stored.m_strFilterClass);

    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(m_pClasses->GetSize()));
    for (int i = 0; i < m_pClasses->GetSize(); ++i) names.push_back((*m_pClasses)[i].m_strName);
    m_classEntries = MakeBoxEntries(kAllFilter, std::move(names));

    // An empty class filter counts as "*", as an empty edit field does; otherwise the empty
    // prefix would select the first entry while the filter matched only empty names.
    if (m_strFilterClass.empty()) m_strFilterClass = kAllFilter;
    m_nClassEntry = FindBoxEntry(m_classEntries, m_strFilterClass);
    if (m_nClassEntry < 0) {
        m_strFilterClass = kAllFilter;
        m_nClassEntry = 0;
    }

    Apply(m_strFilterNumber, m_strFilterText);
}

void CPreselectModel::Apply(const std::string& numberField, const std::string& textField) {
    m_strFilterNumber = FilterOfField(numberField);
    m_strFilterText = FilterOfField(textField);
    m_pFilterStore->WriteFilters(m_strFilterNumber, m_strFilterText);
    Fill();
    m_bApplyEnabled = false;
}

void CPreselectModel::SelectClass(int entry) {
    if (entry < 0 || entry >= static_cast<int>(m_classEntries.size())) return;
    m_nClassEntry = entry;
    m_strFilterClass = m_classEntries[static_cast<size_t>(entry)];
    m_pFilterStore->WriteFilterClass(m_strFilterClass);
    Fill();
}

void CPreselectModel::SetOnlySelected(bool onlySelected) {
    m_bOnlySelected = onlySelected;
    Fill();
}

const std::string& CPreselectModel::GetCellText(int row, int column) const {
    // The row is looked up before the column is examined, so it must be valid even for an unknown
    // column.
    int record = GetRecord(row);
    switch (column) {
        case kColNumber:
            return m_numberTexts[static_cast<size_t>(record)];
        case kColText:
            return m_Alarms[record].m_strText;
        case kColClass:
            return ClassNameOf(record);
        default:
            return EmptyText();
    }
}

bool CPreselectModel::IsChecked(int row) const {
    return std::as_const(m_Alarms)[GetRecord(row)].m_bActive;
}

void CPreselectModel::SetChecked(int row, bool checked) {
    CWinCCAlarm& alarm = m_Alarms[GetRecord(row)];
    if (alarm.m_bActive != checked) m_nChecked += checked ? 1 : -1;
    alarm.m_bActive = checked;
    if (m_pListener) m_pListener->OnRowsChanged(row, row);
}

void CPreselectModel::SetAllChecked(bool checked) {
    for (int record : m_rows) {
        CWinCCAlarm& alarm = m_Alarms[record];
        if (alarm.m_bActive != checked) m_nChecked += checked ? 1 : -1;
        alarm.m_bActive = checked;
    }
    if (m_pListener && !m_rows.empty()) m_pListener->OnRowsChanged(0, GetRowCount() - 1);
}

void CPreselectModel::Sort(int column) {
    if (column == m_nSortColumn) return;
    // Must be set before SortRows, which takes its key from it.
    m_nSortColumn = column;
    if (m_pListener) m_pListener->OnRowsAboutToReset();
    SortRows();
    if (m_pListener) m_pListener->OnRowsReset();
}

// Filters already written to the settings stay there whether or not this is called.
void CPreselectModel::Ok() {
    *m_pAlarms = m_Alarms;
}

void CPreselectModel::Fill() {
    // Announced before the list is cleared, while the listener's old row numbers still fit it.
    if (m_pListener) m_pListener->OnRowsAboutToReset();
    m_rows.clear();

    CWildcard selNumber, selText, selClass;
    selNumber.Compile(m_strFilterNumber);
    selText.Compile(m_strFilterText);
    selClass.Compile(m_strFilterClass);
    // A class's name is matched once, not once for each of its messages.
    std::vector<char> classShown(m_classNames.size());
    for (size_t slot = 0; slot < m_classNames.size(); ++slot)
        classShown[slot] = selClass.Matches(m_classNames[slot]);

    const CWinCCAlarmArray& alarms = m_Alarms;
    for (int i = 0; i < alarms.GetSize(); ++i) {
        const CWinCCAlarm& alarm = alarms[i];
        // A record must pass every test; the two cheap look-ups come before the wildcard matches.
        if (m_bOnlySelected && !alarm.m_bActive) continue;
        if (!classShown[m_classSlots[static_cast<size_t>(i)]]) continue;
        if (!selNumber.Matches(m_numberTexts[static_cast<size_t>(i)])) continue;
        if (!selText.Matches(alarm.m_strText)) continue;
        m_rows.push_back(i);
    }
    SortRows();
    // The second number counts the whole copy, not just the rows: 3 rows out of 10 records give "
    // 3 von 10 Meldungen".
    m_strCount = UtilsFormatResource(kCountLine, static_cast<long>(m_rows.size()),
                                     static_cast<long>(alarms.GetSize()));
    if (m_pListener) m_pListener->OnRowsReset();
}

void CPreselectModel::SortRows() {
    SortAlarmRows(m_rows, m_Alarms, SortKeyOf(m_nSortColumn));
}

const std::string& CPreselectModel::ClassNameOf(int record) const {
    return m_classNames[m_classSlots[static_cast<size_t>(record)]];
}
