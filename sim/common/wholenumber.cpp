/*
 * Reads whole words as bounded integers. The public functions share one std::from_chars helper,
 * which judges the spelling and the 64-bit range; the callers then apply their own narrower
 * limits.
 */
#include "sim/common/wholenumber.h"

#include <charconv>
#include <limits>

namespace {

template <class T>
SimNumber ParseWhole(std::string_view word, int base, T* value) {
    if (word.empty()) return SimNumber::kBad;
    const char* last = word.data() + word.size();
    auto [end, ec] = std::from_chars(word.data(), last, *value, base);
    // Tested before the range: from_chars consumes all matching digits even on overflow, so
    // "99999999999999999999x" is kBad, while without the x it is kOutOfRange. A leading '+' or
    // blank stops it at once, as does '-' for an unsigned T.
    if (end != last) return SimNumber::kBad;
    if (ec == std::errc::result_out_of_range) return SimNumber::kOutOfRange;
    return ec == std::errc() ? SimNumber::kOk : SimNumber::kBad;
}

}  // namespace

SimNumber SimParseUnsigned(std::string_view word, uint64_t max, uint64_t* value, SimBase base) {
    int radix = 10;
    // A bare "0x" is too short for the prefix, so it is read as decimal, stops at the x and gives
    // kBad.
    if (base == SimBase::kDecimalOrHex && word.size() > 2 && word[0] == '0' &&
        (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        radix = 16;
    }
    uint64_t parsed = 0;
    const SimNumber result = ParseWhole(word, radix, &parsed);
    if (result != SimNumber::kOk) return result;
    // Catches what fits 64 bits but not the caller's limit, such as 4294967296 for SimToUint32.
    if (parsed > max) return SimNumber::kOutOfRange;
    *value = parsed;
    return SimNumber::kOk;
}

SimNumber SimParseSigned(std::string_view word, int64_t min, int64_t max, int64_t* value) {
    int64_t parsed = 0;
    const SimNumber result = ParseWhole(word, 10, &parsed);
    if (result != SimNumber::kOk) return result;
    if (parsed < min || parsed > max) return SimNumber::kOutOfRange;
    *value = parsed;
    return SimNumber::kOk;
}

bool SimToUint32(std::string_view word, uint32_t* value) {
    uint64_t parsed = 0;
    if (SimParseUnsigned(word, std::numeric_limits<uint32_t>::max(), &parsed) != SimNumber::kOk) {
        return false;
    }
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// Malformed and out-of-range words both give false: -2147483648 is accepted, 2147483648 is not.
bool SimToInt32(std::string_view word, int32_t* value) {
    int64_t parsed = 0;
    if (SimParseSigned(word, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max(), &parsed) != SimNumber::kOk) {
        return false;
    }
    *value = static_cast<int32_t>(parsed);
    return true;
}
