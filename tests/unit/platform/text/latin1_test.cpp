#include "platform/text/latin1.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string utf8;
    std::string latin1;  // what the UTF-8 text becomes
    bool wellFormed;     // TextIsUtf8
    bool lossless;       // every character kept; then latin1 converts back to utf8
};

class TextLatin1Codec : public ::testing::TestWithParam<Case> {};

// There and, where no character was lost, back: a lost character has no way back.
TEST_P(TextLatin1Codec, Utf8ToLatin1AndBack) {
    const Case& c = GetParam();
    bool lossless = !c.lossless;
    EXPECT_EQ(TextUtf8ToLatin1(c.utf8, &lossless), c.latin1);
    EXPECT_EQ(lossless, c.lossless);
    EXPECT_EQ(TextIsUtf8(c.utf8), c.wellFormed);
    if (c.lossless) {
        EXPECT_EQ(TextLatin1ToUtf8(c.latin1), c.utf8);
    }
}

const Case kCases[] = {
    {"Empty", "", "", true, true},
    {"Ascii", "Pumpe 3: Druck > 5 bar\r\n", "Pumpe 3: Druck > 5 bar\r\n", true, true},
    {"ZeroByte", std::string("a\0b", 3), std::string("a\0b", 3), true, true},
    {"Latin1UpperHalf", "St\xC3\xB6rung \xC3\xBF \xC2\xA0\xC3\x80", "St\xF6rung \xFF \xA0\xC0",
     true, true},
    // Characters beyond U+00FF do not convert: each becomes one '?'.
    {"EuroSign", "5 \xE2\x82\xAC", "5 ?", true, false},
    {"ArrowBetweenWords", "Druck \xE2\x86\x92 hoch", "Druck ? hoch", true, false},
    {"FourByteCharacter", "\xF0\x9F\x98\x80!", "?!", true, false},
    // Every byte of a malformed sequence becomes '?'.
    {"CutSequence", "a\xC3", "a?", false, false},
    {"OverlongSlash", "\xC0\xAF", "??", false, false},
    {"Surrogate", "\xED\xA0\x80", "???", false, false},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", "????", false, false},
    {"LoneContinuation", "\x80x", "?x", false, false},
    {"Latin1BytesAsUtf8", "St\xF6rung", "St?rung", false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextLatin1Codec, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLatin1CodecTest, EveryByteTravelsThereAndBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = TextLatin1ToUtf8(all);
    EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
    EXPECT_TRUE(TextIsUtf8(utf8));
    bool lossless = false;
    EXPECT_EQ(TextUtf8ToLatin1(utf8, &lossless), all);
    EXPECT_TRUE(lossless);
}

}  // namespace
