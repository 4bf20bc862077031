#pragma once

// Bytes of every value (NUL, CR, LF, '[' and '=' among them), the same on every run: the
// garbage that tests write where a program expects a file of its own.

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string TestNoise(size_t size) {
    std::string bytes;
    uint32_t state = 2463534242u;  // xorshift32
    for (size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes.push_back(static_cast<char>(state & 0xFF));
    }
    return bytes;
}
