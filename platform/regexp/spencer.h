#pragma once

// Translation of a pattern in Henry Spencer's regexp syntax into an equivalent RE2
// pattern, with Spencer's own compile errors.

#include <string>

struct SpencerTranslation {
    bool ok = false;
    std::string re2Pattern;  // valid when ok; pure ASCII, every literal byte escaped
    std::string error;       // Spencer's error text when not ok
    int groups = 0;          // number of capturing groups (at most 9)
};

SpencerTranslation SpencerToRe2(const std::string& pattern);
