#pragma once

// The page log window's filters and the query they make.

#include <cstdint>
#include <optional>
#include <string>

#include "store/pagelog.h"

struct PageLogFilter {
    // Milliseconds since 1970 (UTC), both inclusive; nothing: no bound.
    std::optional<int64_t> fromAt;
    std::optional<int64_t> toAt;
    // Digits only: a message number; anything else: a part of the text, case as written.
    // Blanks around it do not count.
    std::string messageOrText;
    // "nur Probleme": only the rows PageLogIsFault takes for faults.
    bool faultsOnly = false;

    bool operator==(const PageLogFilter&) const = default;
};

// The query of the filter's first page of limit rows.
PageLogQuery PageLogQueryOf(const PageLogFilter& filter, int limit);
