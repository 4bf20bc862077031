#pragma once

// The syslog priority of a diagnostics line, where the line makes it evident: a leading
// "<N>" with N from 0 to 7, as programs that log through the journal's standard output
// mark theirs; else a word of failure ("failed", "fehlgeschlagen", "error", "Fehler",
// "refused", in any letter case) makes it an error (3) and "warning" or "Warnung" a
// warning (4); every other line is information (6).

#include <string>

constexpr int kVeskPriorityError = 3;
constexpr int kVeskPriorityWarning = 4;
constexpr int kVeskPriorityInfo = 6;

struct VeskPrioritisedLine {
    int priority = kVeskPriorityInfo;
    std::string text;  // the line without a "<N>" prefix
};

VeskPrioritisedLine VeskLinePriority(const std::string& line);
