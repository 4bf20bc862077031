#include "platform/tavrix/language.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/latin1.h"

namespace {

// Parses a command as tavrix-sim does: converted to the wire's UTF-8 first.
bool ServerTakes(const std::string& command, TavrixRequest* request, std::string* error) {
    return TavrixParseCommand(TextLatin1ToUtf8(command), TavrixEncoding::kUtf8, request, error);
}

struct CallIdCase {
    const char* name;
    std::string id;
};

class CallIdTest : public testing::TestWithParam<CallIdCase> {};

// Whatever a call id holds, the server reads the id of SignCid, abortcid and GoneCid back
// as the one send2 raised the call with, so the call can be closed.
TEST_P(CallIdTest, CloseCommandsCarryTheIdOfTheCall) {
    const std::string& id = GetParam().id;
    TavrixRequest request;
    std::string error;
    ASSERT_TRUE(ServerTakes(TavrixSend2Command("Meier", "Text", 0, id), &request, &error)) << error;
    EXPECT_EQ(TextUtf8ToLatin1(request.callId), id);
    for (const std::string& command :
         {TavrixSignCidCommand(id), TavrixAbortCidCommand(id), TavrixGoneCidCommand(id)}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(ServerTakes(command, &request, &error)) << error;
        EXPECT_EQ(TextUtf8ToLatin1(request.callId), id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ids, CallIdTest,
    testing::Values(CallIdCase{"Plain", "Anlage_SRV1:1042"}, CallIdCase{"Empty", ":7"},
                    CallIdCase{"LineFeed", "An\nlage:1"}, CallIdCase{"CarriageReturn", "A\r:1"},
                    CallIdCase{"CrLf", "\r\n:1"}, CallIdCase{"Tab", "An\tlage:1"},
                    CallIdCase{"TrailingLineEnd", ":1\n"},
                    CallIdCase{"Specials", R"(a,b)c(d[e]f"g\h:1)"},
                    CallIdCase{"BackslashBeforeTab", "a\\\tb:1"},
                    CallIdCase{"Latin1",
                               "Kl\xE4ranlage_S\xDC"
                               "D:3"},
                    CallIdCase{"Blanks", " a b :1 "}),
    [](const testing::TestParamInfo<CallIdCase>& info) { return info.param.name; });

TEST(TavrixEscapeBareTest, EscapesWhatAnUnquotedFieldCannotCarry) {
    EXPECT_EQ(TavrixEscapeBare("a\tb\r\nc"), "a\\\tb\\\r\\\nc");
    EXPECT_EQ(TavrixEscapeBare(R"(,()[]"\)"), R"(\,\(\)\[\]\"\\)");
    EXPECT_EQ(TavrixEscapeBare("Plant_SRV1:42"), "Plant_SRV1:42");
}

struct TextCase {
    const char* name;
    std::string text;
    std::string sent;  // the text the server reads
    bool changed;
};

class PageTextTest : public testing::TestWithParam<TextCase> {};

// A page goes out whatever its text holds: the server takes the fitted command and reads
// the cleaned text.
TEST_P(PageTextTest, ServerTakesTheFittedCommand) {
    const TextCase& c = GetParam();
    bool changed = !c.changed;
    const std::string command = TavrixSend2CommandFitted("Meier", c.text, 2, ":1042", &changed);
    EXPECT_EQ(changed, c.changed);
    EXPECT_LE(TavrixWireSize(command), kTavrixMaxCommand);
    TavrixRequest request;
    std::string error;
    ASSERT_TRUE(ServerTakes(command, &request, &error)) << error;
    // Compared whole, without printing texts of 64 KiB.
    const std::string sent = TextUtf8ToLatin1(request.text);
    EXPECT_TRUE(sent == c.sent) << sent.size() << " characters instead of " << c.sent.size();
    EXPECT_EQ(request.recipient, "Meier");
    EXPECT_EQ(request.callId, ":1042");
    EXPECT_EQ(request.priority, 2);
}

// The size of a send2 command for recipient Meier, priority 2 and call id :1042 without its
// text, and so the room its text has.
const size_t kRoom = kTavrixMaxCommand - TavrixSend2Command("Meier", "", 2, ":1042").size();

INSTANTIATE_TEST_SUITE_P(
    Texts, PageTextTest,
    testing::Values(
        TextCase{"Plain", "Kessel 1 Druck", "Kessel 1 Druck", false},
        TextCase{"Empty", "", "", false},
        TextCase{"LineBreaksAndTabsStay", "a\tb\r\nc", "a\tb\r\nc", false},
        TextCase{"ControlsBecomeBlanks",
                 std::string("a\x01"
                             "b\x1B[0m\x7F"
                             "c\0d",
                             11),
                 std::string("a b [0m c d"), true},
        TextCase{"QuotesAndBackslashes", R"("x" \ [exit()])", R"("x" \ [exit()])", false},
        TextCase{"ExactlyFits", std::string(kRoom, 'x'), std::string(kRoom, 'x'), false},
        TextCase{"OneTooLong", std::string(kRoom + 1, 'x'), std::string(kRoom, 'x'), true},
        TextCase{"FarTooLong", std::string(200000, 'y'), std::string(kRoom, 'y'), true},
        // Latin-1 letters take two bytes on the wire; escapes take two in the command.
        TextCase{"Umlauts", std::string(kRoom, '\xFC'), std::string(kRoom / 2, '\xFC'), true},
        TextCase{"EscapesAreNotSplit", "a" + std::string(kRoom, '"'),
                 "a" + std::string((kRoom - 1) / 2, '"'), true},
        TextCase{"ControlsInALongText", std::string(kRoom + 5, '\x02'), std::string(kRoom, ' '),
                 true}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(TavrixPageTextTest, StrictCommandOfAnOverlongTextIsRefused) {
    TavrixRequest request;
    std::string error;
    EXPECT_FALSE(ServerTakes(TavrixSend2Command("Meier", std::string(kRoom + 1, 'x'), 2, ":1042"),
                             &request, &error));
    EXPECT_EQ(error, "command too long");
    EXPECT_FALSE(ServerTakes(TavrixSend2Command("Meier", "a\x01", 2, ":1042"), &request, &error));
    EXPECT_EQ(error, "control character");
}

TEST(TavrixPageTextTest, RecipientTooLongForAnyTextLeavesTheCommandToBeRefused) {
    bool changed = false;
    const std::string command =
        TavrixSend2CommandFitted(std::string(kTavrixMaxCommand, 'M'), "Text", 0, ":1", &changed);
    EXPECT_TRUE(changed);
    TavrixRequest request;
    std::string error;
    EXPECT_FALSE(ServerTakes(command, &request, &error));
    EXPECT_EQ(error, "command too long");
}

TEST(TavrixWireSizeTest, CountsTwoBytesForLatin1LettersAboveAscii) {
    for (const std::string& text :
         {std::string(), std::string("abc"), std::string("M\xFCller"), std::string("\x80\xFF")}) {
        EXPECT_EQ(TavrixWireSize(text), TextLatin1ToUtf8(text).size());
    }
}

}  // namespace
