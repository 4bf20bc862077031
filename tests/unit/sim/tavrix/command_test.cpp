/*
 * Checks the command language from text to effect. Tables feed the parser with accepted and
 * rejected commands, then the writers' output is parsed back with texts full of delimiters, so
 * that writer and parser must agree on escaping. Encoding tests separate Latin-1 program texts
 * from UTF-8 wire texts. The last tests send commands through a whole engine and compare its
 * answers, call list and journal, where the order of the commands decides the call numbers.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/tavrix/language.h"
#include "platform/text/latin1.h"
#include "sim/tavrix/engine.h"
#include "sim/tavrix/printable.h"

namespace {

// Rest of a send2 command after the quoted text: empty third field, priority, source, call id and,
// behind the last comma, the empty seventh field.
const std::string kSend2Tail = R"(,"",1,"Morlec",":1",)])";

// One accepted command and the request it must give. What a verb does not carry is expected empty
// or 0, as the recipient and priority of SignCid. The name becomes part of the test name, for
// which googletest wants unique letters and digits.
struct ValidCase {
    const char* name;
    std::string command;
    TavrixVerb verb;
    std::string recipient;
    std::string text;
    int priority;
    std::string callId;
};

class ValidCommandTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidCommandTest, Parses) {
    const ValidCase& c = GetParam();
    TavrixRequest request;
    std::string error;
    ASSERT_TRUE(TavrixParseCommand(c.command, TavrixEncoding::kUtf8, &request, &error)) << error;
    EXPECT_EQ(request.verb, c.verb);
    EXPECT_EQ(request.recipient, c.recipient);
    EXPECT_EQ(request.text, c.text);
    EXPECT_EQ(request.priority, c.priority);
    EXPECT_EQ(request.callId, c.callId);
}

// Inside quotes only the quote and the backslash are escaped; commas, parentheses, brackets, tabs
// and line ends are plain text there. A bare field needs a backslash before each of its
// delimiters, so a\,b\)c reads back as a,b)c.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidCommandTest,
    ::testing::Values(
        ValidCase{"Send2", R"([send2("Meier","Pumpe 3 Störung","",0,"Morlec","Plant_SRV1:1042",)])",
                  TavrixVerb::kSend2, "Meier", "Pumpe 3 Störung", 0, "Plant_SRV1:1042"},
        ValidCase{"Send2NegativePriority", R"([send2("a","t","",-5,"Morlec",":1",)])",
                  TavrixVerb::kSend2, "a", "t", -5, ":1"},
        ValidCase{"EscapedQuoteAndBackslash",
                  R"([send2("a","sagt \"Hallo\" C:\\temp","",2,"Morlec",":7",)])",
                  TavrixVerb::kSend2, "a", "sagt \"Hallo\" C:\\temp", 2, ":7"},
        ValidCase{"ExitInsideQuotedTextStaysText", R"([send2("a","[exit()]","",1,"Morlec",":2",)])",
                  TavrixVerb::kSend2, "a", "[exit()]", 1, ":2"},
        ValidCase{"CommaAndParenInQuotedText", R"([send2("a","x,\"y\",)]","",1,"Morlec",":3",)])",
                  TavrixVerb::kSend2, "a", "x,\"y\",)]", 1, ":3"},
        ValidCase{"TabAndLineEndInText", "[send2(\"a\",\"x\ty\r\nz\",\"\",1,\"Morlec\",\":3\",)]",
                  TavrixVerb::kSend2, "a", "x\ty\r\nz", 1, ":3"},
        ValidCase{"SignCid", "[SignCid(Plant_SRV1:1042)]", TavrixVerb::kSignCid, "", "", 0,
                  "Plant_SRV1:1042"},
        ValidCase{"AbortCidEscapedSpecials", R"([abortcid(a\,b\)c\(d\[e\]f\"g\\h)])",
                  TavrixVerb::kAbortCid, "", "", 0, R"(a,b)c(d[e]f"g\h)"},
        ValidCase{"GoneCidQuoted", R"([GoneCid(":9")])", TavrixVerb::kGoneCid, "", "", 0, ":9"},
        ValidCase{"GetValue", "[GetValue(Setup.Targets)]", TavrixVerb::kGetValue, "", "", 0, ""},
        ValidCase{"Exit", "[exit()]", TavrixVerb::kExit, "", "", 0, ""}),
    [](const auto& info) { return info.param.name; });

// The reason is compared word for word, so a changed error text in the parser breaks its case
// here.
struct InvalidCase {
    const char* name;
    std::string command;
    std::string reason;
};

class InvalidCommandTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidCommandTest, IsRejectedWithReason) {
    const InvalidCase& c = GetParam();
    TavrixRequest request;
    std::string error;
    EXPECT_FALSE(TavrixParseCommand(c.command, TavrixEncoding::kUtf8, &request, &error));
    EXPECT_EQ(error, c.reason);
}

// Where a command breaks two rules, the reason shows which check speaks first: BinaryJunk is also
// invalid UTF-8 but is reported for its control character. SixFields lacks the comma that opens
// the empty seventh field, and EightFields has one too many. NulByte passes its length, 9, because
// a C string would end at the zero byte. Oversized fills the limit with the id alone, so the
// keyword and brackets push it over.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidCommandTest,
    ::testing::Values(
        InvalidCase{"Empty", "", "empty command"},
        InvalidCase{"UnknownKeyword", "[send3()]", "unknown keyword send3"},
        InvalidCase{"KeywordCaseMatters", "[signcid(:1)]", "unknown keyword signcid"},
        InvalidCase{"NoBracket", "exit()", "missing '['"},
        InvalidCase{"NoParen", "[exit]", "missing '('"},
        InvalidCase{"NoCloseParen", "[SignCid(:1", "missing ')'"},
        InvalidCase{"NoCloseBracket", "[exit()", "missing ']'"},
        InvalidCase{"TextAfterParen", "[exit()x]", "text after ')'"},
        InvalidCase{"TextAfterBracket", "[exit()] ", "text after ']'"},
        InvalidCase{"SecondCommand", "[exit()][exit()]", "text after ']'"},
        InvalidCase{"LineEndAfterCommand", "[exit()]\r\n", "text after ']'"},
        InvalidCase{"LineEndInBareField", "[SignCid(a\nb)]", "control character"},
        InvalidCase{"BellInQuotedText", "[send2(\"a\",\"x\a\"" + kSend2Tail, "control character"},
        InvalidCase{"UnbalancedQuote", R"([send2("a,t)])", "unterminated quoted field"},
        InvalidCase{"EscapedClosingQuote", R"([SignCid(":1\")])", "unterminated quoted field"},
        InvalidCase{"TrailingBackslash", "[SignCid(:1\\", "backslash at end of command"},
        InvalidCase{"TextAfterQuotedField", R"([SignCid(":1"x)])", "text after quoted field"},
        InvalidCase{"StrayQuoteInBareField", R"([SignCid(:1"x)])", "unescaped '\"' in field"},
        InvalidCase{"BracketInBareField", "[SignCid(a[b)]", "unescaped '[' in field"},
        InvalidCase{"ParenInBareField", "[SignCid(a(b)]", "unescaped '(' in field"},
        InvalidCase{"SixFields", R"([send2("a","t","",1,"Morlec",":1")])",
                    "send2 expects 7 fields, got 6"},
        InvalidCase{"EightFields", R"([send2("a","t","",1,"Morlec",":1",,)])",
                    "send2 expects 7 fields, got 8"},
        InvalidCase{"PriorityNotNumber", R"([send2("a","t","",x1,"Morlec",":1",)])",
                    "priority is not a number"},
        InvalidCase{"PriorityQuoted", R"([send2("a","t","","1","Morlec",":1",)])",
                    "priority is not a number"},
        InvalidCase{"PriorityTooLarge", R"([send2("a","t","",99999999999,"Morlec",":1",)])",
                    "priority is not a number"},
        InvalidCase{"RecipientUnquoted", R"([send2(a,"t","",1,"Morlec",":1",)])",
                    "field 1 not quoted"},
        InvalidCase{"SeventhFieldFilled", R"([send2("a","t","",1,"Morlec",":1",x)])",
                    "seventh field not empty"},
        InvalidCase{"EmptyRecipient", R"([send2("","t","",1,"Morlec",":1",)])", "empty recipient"},
        InvalidCase{"EmptyCallIdSend2", R"([send2("a","t","",1,"Morlec","",)])", "empty call id"},
        InvalidCase{"EmptyCallId", "[SignCid()]", "expects one call id"},
        InvalidCase{"EmptyQuotedCallId", R"([GoneCid("")])", "empty call id"},
        InvalidCase{"TwoCallIds", "[abortcid(a,b)]", "expects one call id"},
        InvalidCase{"UnknownValue", "[GetValue(Setup.Other)]", "unknown value Setup.Other"},
        InvalidCase{"ExitWithField", "[exit(1)]", "exit takes no fields"},
        InvalidCase{"NulByte", std::string("[exit(\0)]", 9), "control character"},
        InvalidCase{"BinaryJunk", "\x01\x02\xff\xfe", "control character"},
        InvalidCase{"NotUtf8", "[SignCid(\xff)]", "command is not UTF-8"},
        InvalidCase{"Oversized", "[SignCid(" + std::string(kTavrixMaxCommand, 'x') + ")]",
                    "command too long"}),
    [](const auto& info) { return info.param.name; });

// TavrixEscapeQuoted adds the backslashes but not the enclosing quotes; the caller writes those.
// Unescaped, the quote, comma and parenthesis at the end of this text would end the field early.
TEST(TavrixEscapeTest, QuotedFieldRoundTrips) {
    const std::string text = R"(a "b" \c\ ",")";
    TavrixRequest request;
    std::string error;
    ASSERT_TRUE(TavrixParseCommand("[send2(\"a\",\"" + TavrixEscapeQuoted(text) + "\"" + kSend2Tail,
                                   TavrixEncoding::kUtf8, &request, &error))
        << error;
    EXPECT_EQ(request.text, text);
}

// Texts that could end a field or start a command if they were not escaped.
const std::string kHostileTexts[] = {
    "Druck \"hoch\"",
    R"(Pfad C:\Anlage\)",
    "Ende)]",
    "[exit()]",
    R"(a",")]"[exit()][send2("x)",
    "\\\"",
    "(,)[]",
    "St\xF6rung \xFF",
    "\\",
    "",
};

// Each text goes through recipient, text and call id in turn. The parser rejects an empty
// recipient and an empty id, so the empty text is replaced by "a" for the recipient, and the
// suffix keeps the id filled. Latin-1 is named because the bytes F6 and FF in one of the texts are
// not valid UTF-8.
TEST(TavrixLanguageTest, CommandsTheProgramWritesAreReadBackWhole) {
    for (const std::string& text : kHostileTexts) {
        SCOPED_TRACE(text);
        const std::string id = text + ":1042";
        TavrixRequest request;
        std::string error;
        ASSERT_TRUE(TavrixParseCommand(TavrixSend2Command(text.empty() ? "a" : text, text, -3, id),
                                       TavrixEncoding::kLatin1, &request, &error))
            << error;
        EXPECT_EQ(request.verb, TavrixVerb::kSend2);
        EXPECT_EQ(request.recipient, text.empty() ? "a" : text);
        EXPECT_EQ(request.text, text);
        EXPECT_EQ(request.priority, -3);
        EXPECT_EQ(request.source, "Morlec");
        EXPECT_EQ(request.callId, id);

        const std::pair<std::string, TavrixVerb> cids[] = {
            {TavrixSignCidCommand(id), TavrixVerb::kSignCid},
            {TavrixAbortCidCommand(id), TavrixVerb::kAbortCid},
            {TavrixGoneCidCommand(id), TavrixVerb::kGoneCid},
        };
        // The request is reused, so a verb left over from the command before would show up as a
        // mismatch.
        for (const auto& [command, verb] : cids) {
            ASSERT_TRUE(TavrixParseCommand(command, TavrixEncoding::kLatin1, &request, &error))
                << command << ": " << error;
            EXPECT_EQ(request.verb, verb);
            EXPECT_EQ(request.callId, id);
        }
    }
}

// The id is the third field of the event. The same text also fills the two fields before it, so a
// quote that broke out of either would shift the id. Unlike in commands, an empty id is accepted
// here.
TEST(TavrixLanguageTest, CallSignedTheSimulatorWritesGivesTheProgramItsCallId) {
    for (const std::string& text : kHostileTexts) {
        SCOPED_TRACE(text);
        std::string cliId;
        ASSERT_TRUE(TavrixMatchCallSigned(TavrixCallSignedEvent(text, text, text), &cliId));
        EXPECT_EQ(cliId, text);
        // Embedded in a longer event text, as the server may send it.
        ASSERT_TRUE(TavrixMatchCallSigned(
            "<" + TavrixCallSignedEvent("Meier", "SMS", text + ":7") + ">", &cliId));
        EXPECT_EQ(cliId, text + ":7");
    }
    // Two fields instead of three, then a keyword in the wrong case: neither matches, and the
    // output keeps its old value.
    std::string cliId = "unchanged";
    EXPECT_FALSE(TavrixMatchCallSigned(R"([CallSigned("a","b")])", &cliId));
    EXPECT_FALSE(TavrixMatchCallSigned(R"([callsigned("a","b",":1")])", &cliId));
    EXPECT_EQ(cliId, "unchanged");
}

// The bytes FC and F6 are letters in Latin-1 but cannot occur in UTF-8, so the encoding the caller
// names decides whether the same command passes.
TEST(TavrixLanguageTest, ProgramTextsAreLatin1AndWireTextsUtf8) {
    TavrixRequest request;
    std::string error;
    const std::string latin1 = TavrixSend2Command("M\xFCller", "St\xF6rung", 1, ":1");
    EXPECT_TRUE(TavrixParseCommand(latin1, TavrixEncoding::kLatin1, &request, &error)) << error;
    EXPECT_FALSE(TavrixParseCommand(latin1, TavrixEncoding::kUtf8, &request, &error));
    EXPECT_EQ(error, "command is not UTF-8");
}

// Valid UTF-8 sequences pass unchanged; control bytes, the tab included, and broken bytes become
// \x and two hex digits.
TEST(TavrixPrintableTest, EscapesControlAndBrokenBytes) {
    EXPECT_EQ(TavrixPrintable("a\tb\x01"), "a\\x09b\\x01");
    EXPECT_EQ(TavrixPrintable("St\xC3\xB6rung"), "St\xC3\xB6rung");
    EXPECT_EQ(TavrixPrintable("\xFFx"), "\\xFFx");
}

// A valid character outside Latin-1 gives one question mark for its whole sequence, three bytes
// for the euro sign. Broken input is counted by byte, so C0 AF gives two.
TEST(TavrixTextCodecTest, ConvertsBetweenLatin1AndUtf8) {
    EXPECT_EQ(TextLatin1ToUtf8("St\xF6rung \xFF"), "St\xC3\xB6rung \xC3\xBF");
    EXPECT_EQ(TextUtf8ToLatin1("St\xC3\xB6rung"), "St\xF6rung");
    // A character beyond Latin-1 (the euro sign) and broken bytes do not convert.
    EXPECT_EQ(TextUtf8ToLatin1("5 \xE2\x82\xAC"), "5 ?");
    EXPECT_EQ(TextUtf8ToLatin1("a\xC3"), "a?");
    EXPECT_EQ(TextUtf8ToLatin1("\xC0\xAF"), "??");  // overlong form of '/'
    EXPECT_FALSE(TextIsUtf8("\xED\xA0\x80"));       // a surrogate
}

// Tabs separate the columns, so the tab inside the first text must be written as \x09. Calls 2 and
// 3 share an id: one acknowledgement closes both and enters the same name in both rows, although
// their recipients differ. Empty columns keep their tabs.
TEST(TavrixEngineTest, CallListKeepsEveryColumnInItsPlace) {
    TavrixEngine engine;
    ASSERT_EQ(engine.Execute("[send2(\"Meier\",\"a\tb\",\"\",1,\"Morlec\",\":5\",)]").result,
              "OK 1");
    ASSERT_EQ(engine.Execute(R"([send2("Schulz","","",2,"Morlec",":6",)])").result, "OK 2");
    ASSERT_EQ(engine.Execute(R"([send2("Meier","t","",3,"Morlec",":6",)])").result, "OK 3");
    ASSERT_EQ(engine.Execute("[abortcid(:5)]").result, "OK 1");
    std::string error;
    ASSERT_TRUE(engine.Acknowledge(":6", "Schulz", "", &error)) << error;
    // number, state, call id, recipient, priority, text, acknowledged by, notes
    EXPECT_EQ(engine.CallList(),
              "1\taborted\t:5\tMeier\t1\ta\\x09b\t\t\n"
              "2\tacknowledged\t:6\tSchulz\t2\t\tSchulz\t\n"
              "3\tacknowledged\t:6\tMeier\t3\tt\tSchulz\traised again while 2 open\n");
}

TEST(TavrixEngineTest, CallsFollowTheCommands) {
    TavrixEngine engine;
    EXPECT_EQ(engine.Execute(R"([send2("Meier","t","",1,"Morlec",":5",)])").result, "OK 1");
    // Raised again while the first is open: a second call, the first one noted.
    EXPECT_EQ(engine.Execute(R"([send2("Meier","t","",1,"Morlec",":5",)])").result, "OK 2");
    EXPECT_NE(engine.CallList().find("raised again while 1 open"), std::string::npos);
    // Signing closes both open calls and lists their numbers. With none left open, the next
    // command for the same id is answered as unknown.
    EXPECT_EQ(engine.Execute("[SignCid(:5)]").result, "OK 1 2");
    EXPECT_EQ(engine.Execute("[GoneCid(:5)]").result, "UNKNOWN :5");
    std::string error;
    EXPECT_FALSE(engine.Acknowledge(":5", "Meier", "", &error));
    EXPECT_EQ(error, "no open call for :5");
    EXPECT_EQ(engine.Execute(R"([send2("a\"b","t","",1,"Morlec","x\"y",)])").result, "OK 3");
    EXPECT_EQ(engine.Acknowledge("x\"y", "a\"b", "Handy", &error),
              R"([CallSigned("a\"b","Handy","x\"y")])");
    EXPECT_EQ(engine.Execute("[bogus()]").result, "ERROR: unknown keyword bogus");
    const auto exit = engine.Execute("[exit()]");
    EXPECT_EQ(exit.result, "OK");
    EXPECT_TRUE(exit.exit);
    // The journal records whether a command parsed, not what it achieved: GoneCid is ACCEPT
    // although its answer was UNKNOWN. The Acknowledge calls leave no entry, as they do not pass
    // through Execute.
    EXPECT_EQ(engine.JournalText(),
              "ACCEPT [send2(\"Meier\",\"t\",\"\",1,\"Morlec\",\":5\",)]\n"
              "ACCEPT [send2(\"Meier\",\"t\",\"\",1,\"Morlec\",\":5\",)]\n"
              "ACCEPT [SignCid(:5)]\n"
              "ACCEPT [GoneCid(:5)]\n"
              "ACCEPT [send2(\"a\\\"b\",\"t\",\"\",1,\"Morlec\",\"x\\\"y\",)]\n"
              "REJECT unknown keyword bogus: [bogus()]\n"
              "ACCEPT [exit()]\n");
}

}  // namespace
