#include "config/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "config/section.h"
#include "platform/process/programpath.h"
#include "tests/support/tempfolder.h"

namespace {

class ProfileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Valid());
        m_strFile = m_folder.File("morlec.cfg");
    }
    TempFolder m_folder{"morlec-config"};
    std::string m_strFile;
};

TEST_F(ProfileTest, DefaultFileIsTheProgramPathWithExtensionCfg) {
    PlatformSetProgramPathForTest("/opt/morlec/bin.d/morlec.exe");
    EXPECT_EQ(CProfile().GetFileName(), "/opt/morlec/bin.d/morlec.cfg");
    PlatformSetProgramPathForTest("");
}

TEST_F(ProfileTest, MissingFileReadsDefaults) {
    CProfile profile(m_strFile);
    EXPECT_EQ(profile.ReadString("Settings", "Project", "none"), "none");
    EXPECT_EQ(profile.ReadInt("Settings", "HandleGoing", 7), 7);
    EXPECT_FALSE(std::filesystem::exists(m_strFile));
}

TEST_F(ProfileTest, FolderInPlaceOfTheFileReadsDefaults) {
    std::filesystem::create_directory(m_strFile);
    EXPECT_EQ(CProfile(m_strFile).ReadString("Settings", "Project", "none"), "none");
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileWithSectionAndEntry) {
    CProfile profile(m_strFile);
    EXPECT_TRUE(profile.WriteString("Settings", "SendAllMessages", "0"));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Settings]\r\nSendAllMessages=0\r\n");
}

TEST_F(ProfileTest, RemovingFromAMissingFileCreatesNothing) {
    CProfile profile(m_strFile);
    EXPECT_TRUE(profile.WriteString("Settings", "Project", nullptr));
    EXPECT_FALSE(std::filesystem::exists(m_strFile));
}

TEST_F(ProfileTest, WriteCoreDefaultAndLineBreakRules) {
    struct Case {
        const char* edge;
        const char* value;
        const char* defaultValue;
        const char* stored;  // nullptr: no entry
    };
    const Case cases[] = {
        {"value equal to the default is not stored", "*", "*", nullptr},
        {"value without a default is stored", "*", nullptr, "*"},
        {"letter case counts against the default", "A", "a", "A"},
        {"absent value removes the entry", nullptr, nullptr, nullptr},
        {"CR and LF become blanks", "a\r\nb", nullptr, "a  b"},
        {"default compared before line breaks become blanks", "a\nb", "a b", "a b"},
        {"empty value is stored", "", nullptr, ""},
    };
    CProfile profile(m_strFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        ASSERT_TRUE(profile.WriteString("S", "k", "old"));
        EXPECT_TRUE(profile.WriteString("S", "k", c.value, c.defaultValue));
        EXPECT_EQ(profile.ReadString("S", "k", "<none>"), c.stored ? c.stored : "<none>");
    }
}

TEST_F(ProfileTest, LongValuesAreCutAtTheLargeBuffer) {
    CProfile profile(m_strFile);
    for (size_t length : {2027u, 2028u, 2047u, 2048u, 3000u, 59999u, 60000u, 70000u}) {
        SCOPED_TRACE(length);
        std::string value(length, 'x');
        value.front() = 'a';
        ASSERT_TRUE(profile.WriteString("S", "k", value.c_str()));
        std::string read = profile.ReadString("S", "k", "");
        EXPECT_EQ(read, value.substr(0, 59999));
    }
}

TEST_F(ProfileTest, ReadIntTakesTheLeadingNumber) {
    struct Case {
        const char* stored;
        int32_t expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" 8 ", 8},
        {"\"17\"", 17},
        {"0x1F", 0},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    CProfile profile(m_strFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteWholeFile(m_strFile, std::string("[S]\r\nk=") + c.stored + "\r\n");
        EXPECT_EQ(profile.ReadInt("S", "k", 99), c.expected);
    }
    EXPECT_EQ(profile.ReadInt("S", "missing", 99), 99);
}

TEST_F(ProfileTest, SectionQuotesValuesWithOuterBlanks) {
    struct Case {
        const char* value;
        const char* line;
    };
    const Case cases[] = {
        {" lead", "k=\" lead\""}, {"trail ", "k=\"trail \""}, {"  ", "k=\"  \""},
        {"in side", "k=in side"}, {"\ttab", "k=\ttab"},       {"", "k="},
    };
    CProfile profile(m_strFile);
    CSection section(profile, "S");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(section.WriteString("k", c.value));
        EXPECT_EQ(ReadWholeFile(m_strFile), std::string("[S]\r\n") + c.line + "\r\n");
        if (c.value[0] != '\t') {
            std::string read;
            section.GetString("k", read, "<none>");
            EXPECT_EQ(read, c.value);
        }
    }
}

TEST_F(ProfileTest, SectionWritesWithDefaultAndNumbers) {
    CProfile profile(m_strFile);
    CSection section(profile, "Preselect");
    ASSERT_TRUE(section.WriteString("FilterText", "*"));
    EXPECT_EQ(profile.ReadString("Preselect", "FilterText", ""), "*");
    ASSERT_TRUE(section.WriteString("FilterText", "*", "*"));
    EXPECT_EQ(profile.ReadString("Preselect", "FilterText", "<none>"), "<none>");

    ASSERT_TRUE(section.WriteInt("n", -12));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Preselect]\r\nn=-12\r\n");
}

TEST_F(ProfileTest, GetBoolIsSetForEveryNumberButZero) {
    WriteWholeFile(m_strFile, "[S]\r\ntwo=2\r\nzero=0\r\ntext=yes\r\n");
    CProfile profile(m_strFile);
    CSection section(profile, "S");
    struct Case {
        const char* key;
        bool defaultFlag;
        bool expected;
    };
    const Case cases[] = {
        {"two", false, true},    {"zero", true, false},     {"text", true, false},
        {"missing", true, true}, {"missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        bool flag = !c.expected;
        section.GetBool(c.key, flag, c.defaultFlag);
        EXPECT_EQ(flag, c.expected);
    }
}

TEST_F(ProfileTest, WritingIntoAJunkFileChangesOnlyThatEntry) {
    const std::string junk = std::string("\xEF\xBB\xBF; made by hand\n[Settings]\n") +
                             "Project=" + std::string(70000, 'p') + "\n" +
                             std::string("\0\x01\xFF\xFE binary\n", 13) +
                             "no equals sign\n\"stray=quote\n[broken header\n" +
                             "HandleGoing = 2 \n\n[Preselect]\nFilterText=a*";
    WriteWholeFile(m_strFile, junk);
    CProfile profile(m_strFile);
    EXPECT_EQ(profile.ReadString("Settings", "Project", ""), std::string(59999, 'p'));
    EXPECT_EQ(profile.ReadInt("Settings", "HandleGoing", 0), 2);
    EXPECT_EQ(profile.ReadString("Settings", "\"stray", ""), "quote");
    EXPECT_EQ(profile.ReadString("Preselect", "FilterText", ""), "a*");

    ASSERT_TRUE(CSection(profile, "Settings").WriteInt("HandleGoing", 1));
    std::string expected = junk;
    expected.replace(expected.find("HandleGoing = 2 \n"), 17, "HandleGoing=1\r\n");
    EXPECT_EQ(ReadWholeFile(m_strFile), expected);

    ASSERT_TRUE(CSection(profile, "Preselect").WriteString("FilterNumber", "1*"));
    EXPECT_EQ(ReadWholeFile(m_strFile), expected + "\r\nFilterNumber=1*\r\n");
}

TEST_F(ProfileTest, InvalidNamesAreRefusedAndReadAsDefault) {
    WriteWholeFile(m_strFile, "[S]\r\na=1\r\n");
    CProfile profile(m_strFile);
    EXPECT_FALSE(profile.WriteString("S", "x=y", "1"));
    EXPECT_FALSE(profile.WriteString("S", "", "1"));
    EXPECT_FALSE(profile.WriteString("S]", "k", "1"));
    EXPECT_FALSE(profile.WriteString("S", "k\r\n[T]", "1"));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[S]\r\na=1\r\n");
    EXPECT_EQ(profile.ReadString("S", " a", "def"), "def");
}

TEST_F(ProfileTest, FailedWriteLeavesEverythingAsItWas) {
    struct Case {
        const char* edge;
        std::string file;
    };
    std::filesystem::create_directory(m_folder.File("folder.cfg"));
    WriteWholeFile(m_folder.File("folder.cfg/inside"), "kept");
    const Case cases[] = {
        {"folder missing", m_folder.File("missing/morlec.cfg")},
        {"a folder in place of the file", m_folder.File("folder.cfg")},
        {"a file in place of the folder", m_folder.File("folder.cfg/inside/morlec.cfg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        size_t entries = m_folder.EntryCount();
        EXPECT_FALSE(CProfile(c.file).WriteString("Settings", "Project", "x"));
        EXPECT_EQ(m_folder.EntryCount(), entries);
    }
    EXPECT_EQ(ReadWholeFile(m_folder.File("folder.cfg/inside")), "kept");
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("missing")));
}

TEST_F(ProfileTest, WriteKeepsTheModeAndLeavesNoTemporaryFile) {
    WriteWholeFile(m_strFile, "[S]\r\na=1\r\n");
    ASSERT_EQ(::chmod(m_strFile.c_str(), 0640), 0);
    ASSERT_TRUE(CProfile(m_strFile).WriteString("S", "a", "2"));
    struct stat status {};
    ASSERT_EQ(::stat(m_strFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(m_folder.EntryCount(), 1u);
}

TEST_F(ProfileTest, ChangeByHandIsSeenByTheNextRead) {
    CProfile profile(m_strFile);
    ASSERT_TRUE(profile.WriteString("S", "a", "1"));
    WriteWholeFile(m_strFile, "[S]\r\na=2\r\n");
    EXPECT_EQ(profile.ReadString("S", "a", ""), "2");
}

}  // namespace
