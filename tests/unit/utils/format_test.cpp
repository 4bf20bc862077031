/*
 * Checks the printf-style text helpers, including the 4095-character limit on a result and the use
 * of numbered texts as formats.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/utils/utils.h"

namespace {

TEST(UtilsFormat, FormatsLikePrintf) {
    EXPECT_EQ(UtilsFormatText("%s: %08X %ld", "Morlec", 0x8000FFFFu, -3L), "Morlec: 8000FFFF -3");
    EXPECT_EQ(UtilsFormatText("%s", ""), "");
}

TEST(UtilsFormat, ResultIsCutTo4095Characters) {
    const std::string exact(4095, 'a');
    EXPECT_EQ(UtilsFormatText("%s", exact.c_str()), exact);
    const std::string longer(10000, 'b');
    // The limit applies to the whole result: the x takes one place, which leaves 4094 for the
    // argument.
    std::string cut = UtilsFormatText("x%s", longer.c_str());
    ASSERT_EQ(cut.size(), 4095u);
    EXPECT_EQ(cut, "x" + longer.substr(0, 4094));
}

TEST(UtilsFormat, StringTableTextsAsFormats) {
    EXPECT_EQ(UtilsLoadText(105), "Nummer;Text;Klasse");
    EXPECT_EQ(UtilsLoadText(110), "");  // a number without a text
    EXPECT_EQ(UtilsFormatResource(109, "Anlage"), "Morlec - Anlage");
    EXPECT_EQ(UtilsFormatResource(112, 3L, 12L), " 3 von 12 Meldungen");
    // Number 110 has no text, so the format is empty and the argument goes unused.
    EXPECT_EQ(UtilsFormatResource(110, "unused"), "");
}

}  // namespace
