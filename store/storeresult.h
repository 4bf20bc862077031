#pragma once

// The result of a store operation: whether it took effect, and if not, why, in words for
// a line of the diagnostics and the status line.

#include <string>

struct StoreResult {
    bool ok = true;
    std::string text;

    static StoreResult Failed(std::string why) { return {false, std::move(why)}; }
};
