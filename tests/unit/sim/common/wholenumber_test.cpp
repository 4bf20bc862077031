/*
 * Pins down whole-word number parsing: a word counts as a number only from its first to its last
 * character, with no blanks or plus sign skipped. A table drives the unsigned parser over bases
 * and limits, and the signed test calls the int32, uint32 and caller-bounded entry points
 * directly.
 */
#include "sim/common/wholenumber.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

struct UnsignedCase {
    const char* word;
    uint64_t max;
    SimBase base;
    SimNumber result;
    uint64_t value;  // when Ok
};

TEST(SimWholeNumber, UnsignedWordsAreNumbersOnlyAsAWhole) {
    constexpr uint64_t k32 = std::numeric_limits<uint32_t>::max();
    constexpr auto kHex = SimBase::kDecimalOrHex;
    const UnsignedCase cases[] = {
        {"0", k32, kHex, SimNumber::kOk, 0},
        {"4294967295", k32, kHex, SimNumber::kOk, k32},
        {"4294967296", k32, kHex, SimNumber::kOutOfRange, 0},
        {"99999999999999999999999", k32, kHex, SimNumber::kOutOfRange, 0},
        {"0x10", k32, kHex, SimNumber::kOk, 16},
        {"0X1f", k32, kHex, SimNumber::kOk, 31},
        {"0x10", k32, SimBase::kDecimal, SimNumber::kBad, 0},
        {"0x", k32, kHex, SimNumber::kBad, 0},
        {"", k32, kHex, SimNumber::kBad, 0},
        {"12x", k32, kHex, SimNumber::kBad, 0},
        {" 1", k32, kHex, SimNumber::kBad, 0},
        {"-1", k32, kHex, SimNumber::kBad, 0},
        {"+1", k32, kHex, SimNumber::kBad, 0},
        {"11", 10, kHex, SimNumber::kOutOfRange, 0},
    };
    for (const UnsignedCase& c : cases) {
        SCOPED_TRACE(c.word);
        // 77 is no expected value in the table, so the second check shows that a failed parse
        // leaves the output as it was.
        uint64_t value = 77;
        EXPECT_EQ(SimParseUnsigned(c.word, c.max, &value, c.base), c.result);
        EXPECT_EQ(value, c.result == SimNumber::kOk ? c.value : 77);
    }
}

TEST(SimWholeNumber, SignedWordsAreDecimalWithAnOptionalMinus) {
    int32_t value = 0;
    EXPECT_TRUE(SimToInt32("-2147483648", &value));
    EXPECT_EQ(value, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(SimToInt32("2", &value));
    EXPECT_EQ(value, 2);
    // 2147483648 is one above the int32 maximum, though its negative, parsed above, still fits.
    for (const char* word : {"2147483648", "-", "", "1e3", "0x10", "Master"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(SimToInt32(word, &value));
    }
    // The bounds come from the caller, not the type: -6 is one below -5.
    int64_t wide = 0;
    EXPECT_EQ(SimParseSigned("-6", -5, 5, &wide), SimNumber::kOutOfRange);
    uint32_t code = 0;
    EXPECT_TRUE(SimToUint32("0x80040001", &code));
    EXPECT_EQ(code, 0x80040001u);
}

}  // namespace
