/*
 * Orders row indices by one field of the alarms they refer to; the alarms themselves are not
 * moved. SortAlarmRows picks the field and passes SortBy a function that fetches it, going through
 * SortByText for strings. Each row must be a valid index into alarms, because the comparisons look
 * the records up by it.
 */
#include "station/alarmsort.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

template <typename Key>
void SortBy(std::vector<int>& rows, const CWinCCAlarmArray& alarms, Key key) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return key(alarms[a]) < key(alarms[b]); });
}

// std::string compares through char_traits<char>, whose compare is memcmp: bytes as unsigned
// values, which is the order the lists promise.
void SortByText(std::vector<int>& rows, const CWinCCAlarmArray& alarms,
                std::string CWinCCAlarm::*field) {
    // The reference return type is spelled out because a deduced one would copy the string for
    // every comparison.
    SortBy(rows, alarms,
           [field](const CWinCCAlarm& alarm) -> const std::string& { return alarm.*field; });
}

}  // namespace

void SortAlarmRows(std::vector<int>& rows, const CWinCCAlarmArray& alarms, EAlarmSortKey key) {
    switch (key) {
        case EAlarmSortKey::kNone:
            return;
        case EAlarmSortKey::kNumber:
            SortBy(rows, alarms, [](const CWinCCAlarm& alarm) {
                // As unsigned, a value of -1 would count as 4294967295 and come last, not first.
                return static_cast<uint32_t>(alarm.GetNumber());
            });
            return;
        case EAlarmSortKey::kClass:
            SortBy(rows, alarms, [](const CWinCCAlarm& alarm) { return alarm.m_wClass; });
            return;
        case EAlarmSortKey::kText:
            SortByText(rows, alarms, &CWinCCAlarm::m_strText);
            return;
        case EAlarmSortKey::kSendText:
            SortByText(rows, alarms, &CWinCCAlarm::m_strSendText);
            return;
        case EAlarmSortKey::kTarget:
            SortByText(rows, alarms, &CWinCCAlarm::m_strTarget);
            return;
    }
}
