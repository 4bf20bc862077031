#pragma once

// The entries of a sorted combo box or list box as the selection dialogs show them: one fixed
// first entry ("*" for all classes, the empty text for no recipient), then the names sorted
// without regard to letter case, and the boxes' own prefix search.

#include <string>
#include <vector>

// first, then names in ascending order of their Latin-1 letters folded to lower case; names
// that compare equal keep their order.
std::vector<std::string> MakeBoxEntries(const std::string& first, std::vector<std::string> names);

// The order of a sorted combo box without a fixed first entry: letter case ignored first,
// the bytes deciding between names that differ only in case.
std::vector<std::string> SortComboItems(std::vector<std::string> names);

// Index of the first entry that begins with prefix, ignoring letter case; -1 when none does.
// The empty prefix finds entry 0.
int FindBoxEntry(const std::vector<std::string>& entries, const std::string& prefix);
