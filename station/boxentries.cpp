#include "station/boxentries.h"

#include <algorithm>

namespace {

// Latin-1 lower case: A-Z and the accented capitals 0xC0 to 0xDE except the sign 0xD7.
unsigned char Fold(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    // Adding 0x20 turns 'A' (0x41) into 'a' (0x61) and 0xC4 into 0xE4; bytes from 0xDF up stay as
    // they are.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
        return static_cast<unsigned char>(b + 0x20);
    return b;
}

bool FoldedLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

bool FoldedStartsWith(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> MakeBoxEntries(const std::string& first, std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), FoldedLess);
    std::vector<std::string> entries;
    entries.reserve(names.size() + 1);
    entries.push_back(first);
    for (std::string& name : names) entries.push_back(std::move(name));
    return entries;
}

std::vector<std::string> SortComboItems(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (FoldedLess(a, b)) return true;
        if (FoldedLess(b, a)) return false;
        return a < b;
    });
    return names;
}

int FindBoxEntry(const std::vector<std::string>& entries, const std::string& prefix) {
    // With the entries "", "Anna" and "Bert", the prefix "b" gives 2 and "x" gives -1; an empty
    // entry matches only the empty prefix.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (FoldedStartsWith(entries[i], prefix)) return static_cast<int>(i);
    }
    return -1;
}
