#pragma once

// Reading the little-endian numbers and bounded texts of the SCADA client's raw records.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline uint16_t RecordWord(const void* record, size_t offset) {
    const auto* p = static_cast<const unsigned char*>(record) + offset;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t RecordDword(const void* record, size_t offset) {
    const auto* p = static_cast<const unsigned char*>(record) + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The zero-terminated text at offset; a text that fills its whole field without a zero
// byte ends with the field, so nothing beyond it is ever read.
inline std::string RecordText(const void* record, size_t offset, size_t size) {
    const char* p = static_cast<const char*>(record) + offset;
    return std::string(p, ::strnlen(p, size));
}
