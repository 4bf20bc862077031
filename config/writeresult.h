#pragma once

// What a write of settings to a profile file came to: written, or the line that says why not.

#include <string>

struct ConfigWriteResult {
    bool written = true;
    // "Writing <file> failed: <reason>" when not written; empty otherwise.
    std::string error;

    explicit operator bool() const { return written; }
};
