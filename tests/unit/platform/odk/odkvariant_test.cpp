/*
 * Checks OdkVariantToInt32 against a table of tagged values: small helpers set the type tag and
 * the member that goes with it, and each row says whether the conversion succeeds and what it
 * gives.
 */
#include <gtest/gtest.h>

#include "platform/odk/odk.h"

namespace {

struct VariantCase {
    const char* name;
    OdkVariant value;
    bool converts;
    int32_t expected;
};

OdkVariant Int(WORD vt, int32_t v) {
    OdkVariant value{};
    value.vt = vt;
    // VT_BOOL uses the 16-bit member like VT_I2, so true goes in as -1 and must come out as -1,
    // not 1.
    if (vt == VT_I2 || vt == VT_BOOL)
        value.iVal = static_cast<int16_t>(v);
    else
        value.lVal = v;
    return value;
}
OdkVariant Real(double v) {
    OdkVariant value{};
    value.vt = VT_R8;
    value.dblVal = v;
    return value;
}
OdkVariant Text(const char16_t* text) {
    OdkVariant value{};
    value.vt = VT_BSTR;
    value.bstrVal = text;
    return value;
}
OdkVariant Unsigned(uint32_t v) {
    OdkVariant value{};
    value.vt = VT_UI4;
    value.ulVal = v;
    return value;
}

TEST(OdkVariant, ConvertsToInt32AsThePlatformDoes) {
    const VariantCase cases[] = {
        {"empty", OdkVariant{}, true, 0},
        {"i2", Int(VT_I2, -3), true, -3},
        {"i4", Int(VT_I4, 2), true, 2},
        {"bool true", Int(VT_BOOL, -1), true, -1},
        {"ui4 small", Unsigned(4), true, 4},
        {"ui4 too big", Unsigned(0x80000000u), false, 0},
        {"r8 half to even", Real(2.5), true, 2},
        {"r8 rounds", Real(2.6), true, 3},
        {"r8 too big", Real(1e12), false, 0},
        {"text number", Text(u" 3 "), true, 3},
        {"text negative", Text(u"-12"), true, -12},
        {"text decimal", Text(u"1.5"), true, 2},
        {"text word", Text(u"Master"), false, 0},
        {"text empty", Text(u""), false, 0},
        {"text too big", Text(u"99999999999"), false, 0},
        {"text infinity", Text(u"inf"), false, 0},
        {"null text", Text(nullptr), false, 0},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no row expects, so a conversion that reports success without writing its
        // result fails the comparison below.
        int32_t result = 12345;
        EXPECT_EQ(OdkVariantToInt32(c.value, &result), c.converts);
        // After a refusal the result is not looked at, so the expected 0 in those rows is only a
        // filler.
        if (c.converts) {
            EXPECT_EQ(result, c.expected);
        }
    }
}

}  // namespace
