#pragma once

// The fields of fixed-layout byte records and frames: unsigned little-endian numbers and
// zero-terminated texts in fields of a fixed size. The bytes are read one by one, so the
// result does not depend on the host's byte order or on the field's alignment.

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

// The number of sizeof(T) bytes at data + offset, least significant byte first.
template <typename T>
T ReadLe(const void* data, size_t offset = 0) {
    static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>);
    const auto* p = static_cast<const unsigned char*>(data) + offset;
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    return value;
}

// Writes value as sizeof(T) bytes at data + offset, least significant byte first.
template <typename T>
void WriteLe(void* data, size_t offset, T value) {
    static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>);
    auto* p = static_cast<unsigned char*>(data) + offset;
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Appends value as sizeof(T) bytes, least significant byte first.
template <typename T>
void AppendLe(std::string& out, T value) {
    char bytes[sizeof(T)];
    WriteLe(bytes, 0, value);
    out.append(bytes, sizeof bytes);
}

// The zero-terminated text in the field of size bytes at data + offset; a text that fills
// its whole field without a zero byte ends with the field, so nothing beyond it is read.
inline std::string ReadFieldText(const void* data, size_t offset, size_t size) {
    const char* p = static_cast<const char*>(data) + offset;
    return std::string(p, ::strnlen(p, size));
}
