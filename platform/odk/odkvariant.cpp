/*
 * Converts a tag value held in a variant to a 32-bit signed integer. The type tag picks the path:
 * integers are copied or range-checked, doubles are rounded, and text is tried as a whole number,
 * then as a decimal that goes through the double path. On failure the result is left unwritten, so
 * callers must test the return value.
 */
#include "platform/odk/odk.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Rounds as the platform's conversion does: to the nearest integer, halves to even.
bool DoubleToInt32(double value, int32_t* result) {
    if (!std::isfinite(value)) return false;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4; the range test comes after
    // rounding, so 2147483647.4 still passes.
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<int32_t>::min() ||
        rounded > std::numeric_limits<int32_t>::max())
        return false;
    *result = static_cast<int32_t>(rounded);
    return true;
}

bool TextToInt32(const char16_t* text, int32_t* result) {
    if (!text) return false;
    std::string ascii;
    for (const char16_t* p = text; *p; ++p) {
        if (*p > 0x7F) return false;
        ascii.push_back(static_cast<char>(*p));
    }
    const size_t first = ascii.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const size_t last = ascii.find_last_not_of(" \t");
    ascii = ascii.substr(first, last - first + 1);
    errno = 0;
    char* end = nullptr;
    const long long whole = std::strtoll(ascii.c_str(), &end, 10);
    // Text such as "1.5" stops at the point and overflow sets errno; both go on to strtod.
    if (errno == 0 && end && *end == '\0') {
        if (whole < std::numeric_limits<int32_t>::min() ||
            whole > std::numeric_limits<int32_t>::max())
            return false;
        *result = static_cast<int32_t>(whole);
        return true;
    }
    end = nullptr;
    const double number = std::strtod(ascii.c_str(), &end);
    // strtod also accepts words such as "inf" and "nan"; a signed one gets past this test and
    // fails as not finite.
    if (!end || *end != '\0' || ascii[0] == 'i' || ascii[0] == 'n' || ascii[0] == 'I' ||
        ascii[0] == 'N')
        return false;
    return DoubleToInt32(number, result);
}

}  // namespace

bool OdkVariantToInt32(const OdkVariant& value, int32_t* result) {
    if (!result) return false;
    switch (value.vt) {
        case VT_EMPTY:
            *result = 0;
            return true;
        case VT_I2:
            *result = value.iVal;
            return true;
        case VT_I4:
            *result = value.lVal;
            return true;
        case VT_BOOL:
            *result = value.boolVal;
            return true;
        case VT_UI4:
            if (value.ulVal > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
                return false;
            *result = static_cast<int32_t>(value.ulVal);
            return true;
        case VT_R8:
            return DoubleToInt32(value.dblVal, result);
        case VT_BSTR:
            return TextToInt32(value.bstrVal, result);
        default:
            return false;
    }
}
