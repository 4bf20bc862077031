/*
 * Converts between texts and 32-bit numbers and asks two yes-or-no questions about texts. Numbers
 * out of range stop at the nearest limit instead of wrapping, reading ends at the first character
 * that does not belong to the number, and a text without a number gives 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/utils/utils.h"

namespace {

TEST(UtilsNumbers, TextToLong) {
    struct Case {
        const char* text;
        // Base 0 lets the prefix decide, as strtol does: "010" is octal and gives 8, while the
        // same text with base 10 gives 10.
        int base;
        int32_t expected;
    };
    const Case cases[] = {
        {"010", 0, 8},
        {"0x1F", 0, 31},
        {"0X1f", 0, 31},
        {"42", 0, 42},
        {"010", 10, 10},
        {"  -17xyz", 10, -17},
        {"ff", 16, 255},
        {"", 0, 0},
        {"abc", 10, 0},
        {"2147483647", 10, INT32_MAX},
        {"2147483648", 10, INT32_MAX},
        {"-2147483648", 10, INT32_MIN},
        {"-2147483649", 10, INT32_MIN},
        {"99999999999999999999999", 10, INT32_MAX},
        {"-99999999999999999999999", 10, INT32_MIN},
        {"0xFFFFFFFF", 0, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UtilsTextToLong(c.text, c.base), c.expected);
    }
}

TEST(UtilsNumbers, TextToULong) {
    struct Case {
        const char* text;
        int base;
        // A minus sign is accepted: "-5" becomes 2^32 - 5. "-4294967296" has a magnitude beyond 32
        // bits and gives the maximum, where plain wrapping would give 0.
        uint32_t expected;
    };
    const Case cases[] = {
        {"010", 0, 8u},
        {"0x1F", 0, 31u},
        {"0xFFFFFFFF", 0, 0xFFFFFFFFu},
        {"0x100000000", 0, 0xFFFFFFFFu},
        {"4294967296", 10, 0xFFFFFFFFu},
        {"99999999999999999999999", 10, 0xFFFFFFFFu},
        {"-1", 10, 0xFFFFFFFFu},
        {"-5", 10, 0xFFFFFFFBu},  // negated within 32 bits, as the C library does
        {" -0", 0, 0u},
        {"-4294967296", 10, 0xFFFFFFFFu},
        {"x", 0, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UtilsTextToULong(c.text, c.base), c.expected);
    }
}

TEST(UtilsNumbers, LongToText) {
    EXPECT_EQ(UtilsLongToText(0), "0");
    EXPECT_EQ(UtilsLongToText(-42), "-42");
    EXPECT_EQ(UtilsLongToText(INT32_MIN), "-2147483648");
    // INT32_MIN has no positive counterpart in 32 bits, so a conversion that negates first would
    // overflow on it.
    EXPECT_EQ(UtilsTextToLong(UtilsLongToText(INT32_MIN), 10), INT32_MIN);
}

TEST(UtilsChecks, DigitsAndEmpty) {
    EXPECT_FALSE(UtilsIsDigits(static_cast<const char*>(nullptr)));
    // An empty text counts as digits but a null pointer does not, so a caller that needs at least
    // one digit has to ask for emptiness too.
    EXPECT_TRUE(UtilsIsDigits(""));
    EXPECT_TRUE(UtilsIsDigits(std::string()));
    EXPECT_TRUE(UtilsIsDigits("0123456789"));
    EXPECT_FALSE(UtilsIsDigits("12a"));
    // The length 4 keeps the zero byte inside the string, and the literal is divided so that the 3
    // does not become part of the octal escape.
    EXPECT_FALSE(
        UtilsIsDigits(std::string("12\0"
                                  "3",
                                  4)));
    EXPECT_FALSE(UtilsIsDigits("-1"));
    EXPECT_TRUE(UtilsIsEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(UtilsIsEmpty(""));
    EXPECT_FALSE(UtilsIsEmpty(" "));
    EXPECT_FALSE(UtilsIsEmpty(std::string("x")));
}

}  // namespace
