/*
 * Turns the window's filter into a query for the log, sending the one search box either to the
 * message number or to the text search, never to both.
 */
#include "station/pagelogfilter.h"

#include <cerrno>
#include <cstdlib>

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A message number: digits only, within what the log's numbers hold.
std::optional<int64_t> Number(const std::string& text) {
    // At most 18 digits, so the largest value, 999999999999999999, still fits int64_t and strtoll
    // cannot overflow; a longer run of digits is searched as text instead.
    if (text.empty() || text.size() > 18) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

PageLogQuery PageLogQueryOf(const PageLogFilter& filter, int limit) {
    PageLogQuery query;
    if (filter.fromAt) query.fromAt = *filter.fromAt;
    if (filter.toAt) query.toAt = *filter.toAt;
    const std::string asked = Trimmed(filter.messageOrText);
    if (const std::optional<int64_t> number = Number(asked)) {
        query.messageNumber = *number;
    } else {
        query.textContains = asked;
    }
    query.faultsOnly = filter.faultsOnly;
    query.limit = limit;
    return query;
}
