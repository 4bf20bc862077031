/*
 * Derives a priority from a line, either from its "<N>" prefix or from a search for known words in
 * a lower-case copy.
 */
#include "tools/vesk/linepriority.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kErrorWords[] = {"failed", "fehlgeschlagen", "error", "fehler", "refused"};
constexpr const char* kWarningWords[] = {"warning", "warnung"};

bool HasAny(const std::string& lower, const auto& words) {
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return lower.find(word) != std::string::npos; });
}

}  // namespace

VeskPrioritisedLine VeskLinePriority(const std::string& line) {
    VeskPrioritisedLine result;
    // "<3>disk" gives priority 3 and the text "disk"; "<8>disk" keeps its prefix and goes on to
    // the word search.
    if (line.size() >= 3 && line[0] == '<' && line[1] >= '0' && line[1] <= '7' && line[2] == '>') {
        result.priority = line[1] - '0';
        result.text = line.substr(3);
        return result;
    }
    result.text = line;
    std::string lower = line;
    // The cast matters for Latin-1 bytes above 0x7F: a negative char is undefined for tolower.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Errors are looked for first, so "Warning: open failed" gets 3, not 4.
    if (HasAny(lower, kErrorWords)) {
        result.priority = kVeskPriorityError;
    } else if (HasAny(lower, kWarningWords)) {
        result.priority = kVeskPriorityWarning;
    }
    return result;
}
