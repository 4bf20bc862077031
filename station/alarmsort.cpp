/*
 * Reorders row indices by one field of the alarms they point to; the alarms themselves are neither
 * moved nor changed. A switch picks the key, and nearly all keys go through one stable sort that
 * looks the field up at each comparison. Numbers compared as text take a separate path that
 * prepares its keys first.
 */
#include "station/alarmsort.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "lib/utils/utils.h"

namespace {

template <typename Key>
void SortBy(std::vector<int>& rows, const CWinCCAlarmArray& alarms, Key key) {
    // Every row must be a valid index into alarms, since it is used without a range check.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return key(alarms[a]) < key(alarms[b]); });
}

// std::string compares through char_traits<char>, whose compare is memcmp: bytes as unsigned
// values, which is the order the lists promise.
void SortByText(std::vector<int>& rows, const CWinCCAlarmArray& alarms,
                std::string CWinCCAlarm::*field) {
    SortBy(rows, alarms,
           [field](const CWinCCAlarm& alarm) -> const std::string& { return alarm.*field; });
}

// Numbers 9, 10 and 2 become "9", "10" and "2" and end up as 10, 2, 9.
void SortByNumberText(std::vector<int>& rows, const CWinCCAlarmArray& alarms) {
    // Each text is made once, not at every comparison.
    std::vector<std::pair<std::string, int>> keyed;
    keyed.reserve(rows.size());
    for (int row : rows) keyed.emplace_back(UtilsLongToText(alarms[row].GetNumber()), row);
    // Compares the text alone; comparing whole pairs would order equal texts by row index and lose
    // their previous order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].second;
}

}  // namespace

void SortAlarmRows(std::vector<int>& rows, const CWinCCAlarmArray& alarms, EAlarmSortKey key) {
    switch (key) {
        case EAlarmSortKey::kNone:
            return;
        case EAlarmSortKey::kNumber:
            SortBy(rows, alarms, [](const CWinCCAlarm& alarm) {
                // The cast puts negative numbers last: -1 compares as 4294967295.
                return static_cast<uint32_t>(alarm.GetNumber());
            });
            return;
        case EAlarmSortKey::kNumberText:
            SortByNumberText(rows, alarms);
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
