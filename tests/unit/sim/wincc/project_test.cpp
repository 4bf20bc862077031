/*
 * These tests pin down the line-based project text format: what ParseProject reads from it, which
 * lines it refuses and how it words the refusal. Most tests parse a short literal into a fresh
 * SimProject and check the fields or the error. Others send a project through FormatProject and
 * parse the result again, so that writer and reader must agree on the format. The last one loads
 * an example file from the source tree and therefore depends on the environment.
 */
#include <gtest/gtest.h>

#include "sim/wincc/engine.h"

namespace {

using wsim::ParseProject;
using wsim::SimProject;

TEST(SimProject, ReadsClassesMessagesTextsAndInfo) {
    SimProject project;
    std::string error;
    // Both "\r\n" and "\n" end a line here, and the comment and the blank line add nothing to the
    // project. The text and info lines belong to the message above them, so all four land in
    // message 1001.
    ASSERT_TRUE(
        ParseProject("# plant\r\n"
                     "class 1 Alarm\n"
                     "class 9 Grenzwert \xCE\xA9\n"
                     "\n"
                     "message 1001 1 2 3 4 5 6\n"
                     "text 1 Pumpe\n"
                     "text 2   \n"
                     "text 3 Meier;Schulz\n"
                     "info Prüfen\n"
                     "message 0x10 9 1\n",
                     &project, &error))
        << error;
    ASSERT_EQ(project.classes.size(), 2u);
    EXPECT_EQ(project.classes[1].name, "Grenzwert \xCE\xA9");
    ASSERT_EQ(project.messages.size(), 2u);
    // The values after "message" go by position: number 1001, class 1, type 2, param1 3, wparam1
    // 4, and at the end wparam2 6.
    const auto& m = project.messages[0];
    EXPECT_EQ(m.number, 1001u);
    EXPECT_EQ(m.param1, 3u);
    EXPECT_EQ(m.wparam2, 6);
    // Block numbers in the file start at 1 but the array starts at 0, so "text 1" fills blocks[0].
    EXPECT_EQ(m.blocks[0], "Pumpe");
    EXPECT_EQ(m.blocks[1], "  ");  // kept as written after the separating space
    EXPECT_EQ(m.blocks[2], "Meier;Schulz");
    EXPECT_EQ(m.info, "Prüfen");
    // Numbers may be written in hexadecimal: 0x10 is 16.
    EXPECT_EQ(project.messages[1].number, 16u);
}

TEST(SimProject, MalformedLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"class 1 A\nklass 2 B\n", "line 2: unknown statement"},
        {"text 1 vorher\n", "line 1: text before the first message"},
        {"message 1 1 1\ntext 11 x\n", "line 2: text: block number"},
        {"message 1 1 1\ntext 0 x\n", "line 2: text: block number"},
        {"message 1 70000 1\n", "line 1: message: class 70000 is out of range (0 to 65535)"},
        {"message 1 x 1\n", "line 1: message: bad or missing class"},
        {"message 0x100000000 1 1\n",
         "line 1: message: message number 0x100000000 is out of range (0 to 4294967295)"},
        {"message 1 1 1 1 0x10000\n",
         "line 1: message: wparam1 0x10000 is out of range (0 to 65535)"},
        {"message 1 1 99999999999999999999\n",
         "line 1: message: type 99999999999999999999 is out of range (0 to 65535)"},
        {"message 1 1 1\ntext 0 x\n", "line 2: text: block number 0 is out of range (1 to 10)"},
        {"message 1 1 1\ntext x y\n", "line 2: text: bad or missing block number"},
        {"class 4294967296 A\n",
         "line 1: class: class number 4294967296 is out of range (0 to 4294967295)"},
        {"message 1 1\n", "line 1: message: bad or missing type"},
        {"message 1 1 1 1 1 1 1 9\n", "line 1: message: too many fields"},
        {"message 1 1 1\nmessage 1 1 1\n", "line 2: message 1 is defined twice"},
        {"\n\nmessage 1 1 1\ntext 1 "
         "\xC3"
         "\n",
         "line 4: text block is not valid UTF-8"},
        {"message 1 1 1\ntext 1 "
         "12345678901234567890123456789012345678901234567890123456789012345\n",
         "line 2: text block is longer than 64"},
        {"class x Name\n", "line 1: class: bad or missing class number"},
        {"class 1 A\nclass 1 B\n", "line 2: class 1 is defined twice"},
        {"info ohne Meldung\n", "line 1: info before"},
        {"message 1 1 1\ntext 1 a\r\r\n", "line 2: line holds a carriage return"},
        {"priorities aus\n", "line 1: priorities: must be on or off"},
        {"priorities\n", "line 1: priorities: must be on or off"},
        {"priorities off on\n", "line 1: priorities: too many fields"},
        {"priorities off\nclass 1 A\npriorities on\n", "line 3: priorities is given twice"},
        {"priority 3\n", "line 1: priority before the first message"},
        {"message 1 1 1\npriority 0\n",
         "line 2: priority: priority 0 is out of range (1 to 2147483647)"},
        {"message 1 1 1\npriority 2147483648\n",
         "line 2: priority: priority 2147483648 is out of range (1 to 2147483647)"},
        {"message 1 1 1\npriority hoch\n", "line 2: priority: bad or missing priority"},
        {"message 1 1 1\npriority 1 2\n", "line 2: priority: too many fields"},
        {"message 7 1 1\npriority 1\npriority 2\n", "line 3: priority of message 7 is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimProject project;
        std::string error;
        EXPECT_FALSE(ParseProject(c.text, &project, &error));
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(SimProject, PrioritiesAreOnUnlessTheProjectSwitchesThemOff) {
    struct Case {
        const char* text;
        bool priorities;
    };
    // The last case shows that the switch may follow the messages, be indented, and have a tab as
    // separator and "\r\n" as line end.
    const Case cases[] = {
        {"class 1 Alarm\n", true},
        {"priorities on\nclass 1 Alarm\n", true},
        {"priorities off\nclass 1 Alarm\n", false},
        {"class 1 Alarm\nmessage 1 1 1\n  priorities\toff\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimProject project;
        std::string error;
        ASSERT_TRUE(ParseProject(c.text, &project, &error)) << error;
        EXPECT_EQ(project.msgPriority, c.priorities);
        // The "off" cases matter most here: if FormatProject left the switch out, the second parse
        // would fall back to on.
        SimProject again;
        ASSERT_TRUE(ParseProject(wsim::FormatProject(project), &again, &error)) << error;
        EXPECT_EQ(again.msgPriority, c.priorities);
    }
}

// A priority belongs to the message before it and comes back from the formatted project.
TEST(SimProject, AMessageMayHaveAPriority) {
    SimProject project;
    std::string error;
    ASSERT_TRUE(
        ParseProject("class 1 Alarm\nmessage 1 1 1\npriority 3\ntext 1 Pumpe\n"
                     "message 2 1 1\nmessage 3 1 1\n  priority\t0x10\n",
                     &project, &error))
        << error;
    ASSERT_EQ(project.messages.size(), 3u);
    EXPECT_EQ(project.messages[0].priority, 3u);
    // 0 stands for a message without a priority line. It can't be confused with a given priority,
    // since the parser refuses "priority 0".
    EXPECT_EQ(project.messages[1].priority, 0u);
    EXPECT_EQ(project.messages[2].priority, 16u);
    SimProject again;
    ASSERT_TRUE(ParseProject(wsim::FormatProject(project), &again, &error)) << error;
    ASSERT_EQ(again.messages.size(), 3u);
    EXPECT_EQ(again.messages[0].priority, 3u);
    EXPECT_EQ(again.messages[1].priority, 0u);
    EXPECT_EQ(again.messages[2].priority, 16u);
}

TEST(SimProject, SixtyFourCharactersBeyondAsciiFitABlock) {
    std::string block;
    // The block has 64 characters but 128 bytes, so a limit of 64 counted in bytes would refuse
    // it.
    for (int i = 0; i < 64; ++i) block += "\xC3\xBC";  // ü, two bytes each
    SimProject project;
    std::string error;
    EXPECT_TRUE(ParseProject("message 1 1 1\ntext 1 " + block + "\n", &project, &error)) << error;
}

TEST(SimProject, FormattedProjectReadsBackTheSame) {
    const SimProject generated = wsim::GenerateProject(50);
    SimProject read;
    std::string error;
    ASSERT_TRUE(ParseProject(wsim::FormatProject(generated), &read, &error)) << error;
    // The loop below indexes both lists by this count, so a wrong size must end the test here.
    ASSERT_EQ(read.messages.size(), 50u);
    ASSERT_EQ(read.classes.size(), generated.classes.size());
    for (size_t i = 0; i < read.messages.size(); ++i) {
        EXPECT_EQ(read.messages[i].number, generated.messages[i].number);
        EXPECT_EQ(read.messages[i].blocks, generated.messages[i].blocks);
        EXPECT_EQ(read.messages[i].info, generated.messages[i].info);
    }
}

TEST(SimProject, ExampleProjectLoads) {
    const char* source = std::getenv("MORLEC_SOURCE_DIR");
    // getenv returns null when the variable is not set, and building a std::string from null is
    // undefined, so the test has to stop first.
    ASSERT_NE(source, nullptr);
    SimProject project;
    std::string error;
    ASSERT_TRUE(wsim::LoadProjectFile(std::string(source) + "/examples/wincc/klaeranlage.sim",
                                      &project, &error))
        << error;
    // A lower bound, so messages can be added to the example without changing this test.
    EXPECT_GE(project.messages.size(), 24u);
}

}  // namespace
