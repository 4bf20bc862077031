#include <gtest/gtest.h>

#include <string>

#include "wincc/textblockmask.h"

namespace {

TEST(TextBlockMask, Rule) {
    struct Case {
        std::string setting;
        uint16_t mask;
    };
    const Case cases[] = {
        {"<automatisch>", 0},
        {"", 0},
        {"1", 0x0001},
        {"10", 0x0200},
        {"2;11;abc;0", 0x0402},
        {"010", 0x0080},  // octal: block 8
        {"16;17", 0x8000},
        {"\"3\";4", 0x000C},  // quotes come off a field
        {" 3", 0},            // not digits only
        {"99999999999", 0},   // saturates far beyond 16
        {";;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("setting \"" + c.setting + "\"");
        EXPECT_EQ(MakeTextBlockMask(c.setting), c.mask);
    }
}

}  // namespace
