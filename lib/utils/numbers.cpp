#include "lib/utils/utils.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

std::string UtilsLongToText(int32_t value) {
    return std::to_string(value);
}

int32_t UtilsTextToLong(const std::string& text, int base) {
    // long has 64 bits here; the result is a 32-bit number that saturates at its limits.
    long value = std::strtol(text.c_str(), nullptr, base);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t UtilsTextToULong(const std::string& text, int base) {
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    // Reads like a 32-bit strtoul: the magnitude saturates at the limit, and a minus sign
    // negates the magnitude within 32 bits ("-1" gives 0xFFFFFFFF).
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), nullptr, base);
    if (errno == ERANGE) return kMax;
    unsigned long long magnitude = negative ? 0ULL - value : value;
    if (magnitude > kMax) return kMax;
    uint32_t result = static_cast<uint32_t>(magnitude);
    return negative ? 0U - result : result;
}

bool UtilsIsDigits(const char* text) {
    if (text == nullptr) return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

bool UtilsIsDigits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool UtilsIsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

bool UtilsIsEmpty(const std::string& text) {
    return text.empty();
}
