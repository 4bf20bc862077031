#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process/programpath.h"
#include "tests/support/recordinglink.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccstates.h"
#include "tests/support/systemfiles.h"

namespace {

class Catalogue : public testing::Test {
protected:
    void SetUp() override {
        m_link.Catalogue().SetValueField("{Wert}");
        m_backend.Engine().Run(MakeTestProject(), kTestProjectPath);
    }

    // A missing number is recorded as a failure but yields an empty static record, so the caller
    // can go on comparing without dereferencing null. The reference may point into the array
    // passed in, which must outlive it.
    const CWinCCAlarm& Alarm(const CWinCCAlarmArray& alarms, int32_t number) {
        const CWinCCAlarm* alarm = alarms.Find(number);
        EXPECT_NE(alarm, nullptr) << number;
        static const CWinCCAlarm none;
        return alarm ? *alarm : none;
    }

    OdkInProcess m_backend;
    RecordingLink m_link{m_backend};
};

// Bit n-1 of the mask selects text block n. A targetBlock of 0 means that no block supplies
// recipients, so target1 is then empty.
struct ImportCase {
    const char* name;
    uint16_t mask;
    int targetBlock;
    const char* valueField;
    const char* text1;
    const char* text2;
    const char* target1;
};

// Mask 0 takes all blocks, whereas 0xFC00 sets only bits 10 to 15 and yields empty texts. In
// 0x0201, bits 0 and 9 pick blocks 1 and 10, so message 1 becomes "Kessel 1" and "Ende" joined by
// a space, while message 2 ends without a trailing space. A placeholder such as @1%d@ is replaced
// whole by the value field, even if that field contains "@" itself, and stays when the field is
// empty.
const ImportCase kImportCases[] = {
    {"AllBlocks", 0, 0, "{Wert}", "Kessel 1 Druck {Wert} bar Meier;Huber Ende",
     "Pumpe 2 Temperatur {Wert} bis {Wert} Grad Schulz", ""},
    {"SecondBlockRecipientsFromThird", 0x0002, 3, "{Wert}", "Druck {Wert} bar",
     "Temperatur {Wert} bis {Wert} Grad", "Meier;Huber"},
    {"FirstAndTenthBlock", 0x0201, 1, "{Wert}", "Kessel 1 Ende", "Pumpe 2", "Kessel 1"},
    {"BlocksBeyondTenTakeNothing", 0xFC00, 0, "{Wert}", "", "", ""},
    {"EmptyValueFieldKeepsPlaceholders", 0x0002, 0, "", "Druck @1%d@ bar",
     "Temperatur @2%d@ bis @3%d@ Grad", ""},
    {"ValueFieldWithOneAt", 0x0002, 0, "@", "Druck @ bar", "Temperatur @ bis @ Grad", ""},
    {"ValueFieldWithTwoAts", 0x0002, 0, "@x@", "Druck @x@ bar", "Temperatur @x@ bis @x@ Grad", ""},
};

class ImportMasks : public Catalogue, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportMasks, BuildTextsAndRecipients) {
    m_link.Catalogue().SetValueField(GetParam().valueField);
    ASSERT_TRUE(Import(m_link, GetParam().mask, GetParam().targetBlock));
    const CWinCCAlarmArray alarms = m_link.Catalogue().GetAlarmsCopy();
    ASSERT_EQ(alarms.GetSize(), 3);
    EXPECT_EQ(Alarm(alarms, 1).m_strText, GetParam().text1);
    EXPECT_EQ(Alarm(alarms, 2).m_strText, GetParam().text2);
    EXPECT_EQ(Alarm(alarms, 1).m_strTarget, GetParam().target1);
    EXPECT_EQ(Alarm(alarms, 1).m_nPrio, 5);
    EXPECT_EQ(m_link.GetTextBlocks(), GetParam().mask);
    EXPECT_EQ(m_link.GetTargetBlock(), GetParam().targetBlock);
}

INSTANTIATE_TEST_SUITE_P(Import, ImportMasks, testing::ValuesIn(kImportCases),
                         [](const testing::TestParamInfo<ImportCase>& info) {
                             // The string becomes part of the gtest test name, so case names must
                             // be unique and free of spaces and punctuation.
                             return info.param.name;
                         });

TEST_F(Catalogue, ImportKeepsEnumerationOrderAndClasses) {
    TraceCapture trace;
    ASSERT_TRUE(Import(m_link, 0x0002, 0));
    const CWinCCAlarmArray alarms = m_link.Catalogue().GetAlarmsCopy();
    ASSERT_EQ(alarms.GetSize(), 3);
    EXPECT_EQ(alarms[0].GetNumber(), 1);
    EXPECT_EQ(alarms[2].GetNumber(), 3);
    EXPECT_EQ(alarms[2].m_strText, "offen @ Sekunden");  // a single "@" stays
    const CWinCCClassArray classes = m_link.Catalogue().GetClassesCopy();
    EXPECT_EQ(classes.GetSize(), 2);
    EXPECT_EQ(classes.GetName(2), "Warnung");
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "CWinCCInterface::csEnumMessages_CB(): Meldung #2 - Pumpe 2\n"),
              lines.end());
}

TEST_F(Catalogue, FailedEnumerationLeavesAnEmptyCatalogue) {
    ASSERT_TRUE(Import(m_link));
    ASSERT_FALSE(m_link.Catalogue().IsCatalogueEmpty());
    TraceCapture trace;
    m_backend.Engine().InjectFailure(wsim::SimCall::kMSCSEnumMessage,
                                     wsim::SimFailure{0x2006, true, false});
    EXPECT_FALSE(m_link.GetAlarmList(0, 0));
    EXPECT_TRUE(m_link.Catalogue().IsCatalogueEmpty());
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{
                  "CWinCCInterface::GetAlarmList(): ODK-Fehler 00002006 von MSCSEnumMessage(), "
                  "injected failure of MSCSEnumMessage\n",
                  "CWinCCInterface::GetAlarmList(): Fehler beim Auflisten der Meldungen\n",
              }));

    m_backend.Engine().InjectFailure(wsim::SimCall::kMSCSEnumClass,
                                     wsim::SimFailure{0x2007, true, false});
    EXPECT_FALSE(m_link.GetClassList());
    EXPECT_EQ(m_link.Catalogue().GetClassesCopy().GetSize(), 0);
}

TEST_F(Catalogue, WithoutOpenProjectTheImportFailsEmpty) {
    ASSERT_TRUE(Import(m_link));
    m_link.Connection().CloseProject();
    EXPECT_FALSE(m_link.GetClassList());
    EXPECT_FALSE(m_link.GetAlarmList(0x0001, 2));
    EXPECT_TRUE(m_link.Catalogue().IsCatalogueEmpty());
    EXPECT_EQ(m_link.Catalogue().GetClassesCopy().GetSize(), 0);
    EXPECT_EQ(m_link.GetTextBlocks(), 0x0001);
    EXPECT_EQ(m_link.GetTargetBlock(), 2);
}

// The catalogue file operations keep what the notifications took meanwhile, except loading
// the file, which makes every record anew.
class CatalogueFile : public Catalogue {
protected:
    void SetUp() override {
        Catalogue::SetUp();
        ASSERT_TRUE(m_folder.Valid());
        PlatformSetProgramPathForTest(m_folder.Path() + "/morlec");
        ASSERT_TRUE(m_link.Connection().Connect(""));
        ASSERT_TRUE(Import(m_link, 0, 3));
    }
    void TearDown() override {
        m_link.Connection().Disconnect();
        m_backend.WaitIdle();
        PlatformSetProgramPathForTest("");
    }

    TempFolder m_folder{"morlec-wincc-link"};
};

TEST_F(CatalogueFile, FailedSaveReportsAndKeepsTheOldFile) {
    ASSERT_TRUE(m_link.SaveCatalogue(TestSystemFiles(), kTestProjectPath));
    const std::string fileName = CWinCCAlarmArray::GetFileName(kTestProjectPath);
    const std::string saved = ReadWholeFile(fileName);
    m_link.TakeLog();
    // A folder in the file's way cannot be replaced by the new file.
    std::filesystem::remove(fileName);
    std::filesystem::create_directory(fileName);
    EXPECT_FALSE(m_link.SaveCatalogue(TestSystemFiles(), kTestProjectPath));
    EXPECT_EQ(m_link.TakeLog(),
              std::vector<std::string>{"Saving " + fileName + " failed: " +
                                       std::generic_category().message(EISDIR) + "\n"});
    EXPECT_TRUE(std::filesystem::is_directory(fileName));
    std::filesystem::remove(fileName);
    ASSERT_TRUE(m_link.SaveCatalogue(TestSystemFiles(), kTestProjectPath));
    EXPECT_EQ(ReadWholeFile(fileName), saved);
    EXPECT_EQ(m_link.TakeLog(), std::vector<std::string>{});
}

TEST_F(CatalogueFile, MergeAndHandBackKeepLiveStates) {
    CWinCCAlarmArray chosen = m_link.Catalogue().GetAlarmsCopy();
    chosen[1].m_bActive = true;
    chosen[1].m_strSendText = "Pumpe steht";
    chosen[1].m_strTarget = "Bereitschaft";
    m_link.Catalogue().SetAlarms(chosen);
    m_link.SaveCatalogue(TestSystemFiles(), kTestProjectPath);

    ASSERT_TRUE(m_link.GetAlarmList(0, 3));  // a fresh import
    m_backend.Engine().Raise(2);
    ASSERT_TRUE(m_backend.WaitIdle());
    m_link.Catalogue().MergeCatalogue(TestSystemFiles(), kTestProjectPath, false);
    CWinCCAlarmArray merged = m_link.Catalogue().GetAlarmsCopy();
    EXPECT_TRUE(merged.Find(2)->m_bActive);
    EXPECT_EQ(merged.Find(2)->m_strSendText, "Pumpe steht");
    EXPECT_EQ(merged.Find(2)->m_strTarget, "Schulz");  // from the recipient block
    EXPECT_EQ(merged.Find(2)->m_dwState, kMsgStateCome);
    EXPECT_EQ(merged.Find(2)->m_wNotifyGroup, 1);

    // A dialog's copy taken before the message went does not undo the gone.
    CWinCCAlarmArray dialog = m_link.Catalogue().GetAlarmsCopy();
    m_backend.Engine().Clear(2);
    ASSERT_TRUE(m_backend.WaitIdle());
    dialog[1].m_bActive = false;
    m_link.Catalogue().SetAlarms(dialog);
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().Find(2)->m_dwState, kMsgStateGo);
    EXPECT_FALSE(m_link.Catalogue().GetAlarmsCopy().Find(2)->m_bActive);
    m_link.TakeLog();
    m_backend.Engine().Raise(2);  // so the next come is still a change
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_EQ(m_link.Events(), std::vector<std::string>{"OnAlarmNew #2 1"});

    m_link.Catalogue().LoadCatalogue(TestSystemFiles(), kTestProjectPath);
    const CWinCCAlarmArray loaded = m_link.Catalogue().GetAlarmsCopy();
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_EQ(loaded.Find(2)->m_strTarget, "Bereitschaft");
    EXPECT_EQ(loaded.Find(2)->m_dwState, kMsgStateNone);
}

}  // namespace
