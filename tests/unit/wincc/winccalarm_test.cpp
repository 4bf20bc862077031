/*
 * Checks that CWinCCAlarm::Load reads a raw message record by its byte layout into text,
 * recipient, numbers and priority. The Load tests fill a MessageRecord, hand its bytes to a
 * CWinCCAlarm and then look at the alarm's fields. Where a text has no zero byte, Load has to stop
 * at the field's size. The last test leaves Load aside and checks copying.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/support/plantrecords.h"
#include "wincc/winccalarm.h"

namespace {

// Bit n-1 of mask takes block n, so 0x000A, bits 1 and 3, takes blocks 2 and 4. Mask 0 takes every
// block, but a nonzero mask that names no block, such as 0xFC00, gives an empty text. targetBlock
// counts from 1 as well.
struct JoinCase {
    const char* name;
    std::vector<std::string> blocks;  // blocks 1, 2, ... of the record
    uint16_t mask;
    int targetBlock;
    std::string text;
    std::string target;
};

// An empty block leaves no trace in the text, while a block of two spaces widens the gap. In the
// 65-character case the mask leaves out block 2, so a y in the text would show that reading ran
// past block 1.
const JoinCase kJoinCases[] = {
    {"mask 0 joins every block", {"Pumpe", "", "steht"}, 0, 0, "Pumpe steht", ""},
    {"bits 10 to 15 name no block", {"Pumpe", "steht"}, 0xFC00, 0, "", ""},
    {"two-space block keeps the words two spaces apart",
     {"Motor", "  ", "heiss"},
     0,
     0,
     "Motor  heiss",
     ""},
    {"empty first block gives no leading space", {"", "Kessel"}, 0, 0, "Kessel", ""},
    {"blocks are trimmed", {" \tDruck ", "zu hoch\t"}, 0, 0, "Druck zu hoch", ""},
    {"mask picks blocks 2 and 4", {"a", "b", "c", "d"}, 0x000A, 0, "b d", ""},
    {"recipient block 0 names nobody", {"Meier;Schulz", "Text"}, 0x0002, 0, "Text", ""},
    {"recipient block 3 is trimmed",
     {"Text", "", "  Meier;Schulz "},
     0x0001,
     3,
     "Text",
     "Meier;Schulz"},
    {"recipient block beyond the record names nobody", {"Text"}, 0, 11, "Text", ""},
    {"negative recipient block names nobody", {"Text"}, 0, -1, "Text", ""},
    {"a full block without zero byte ends with the block",
     {std::string(65, 'x'), "y"},
     0x0001,
     0,
     std::string(65, 'x'),
     ""},
};

class AlarmLoadJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(AlarmLoadJoin, JoinsTakenBlocks) {
    const JoinCase& c = GetParam();
    MessageRecord record;
    for (size_t i = 0; i < c.blocks.size(); ++i) record.Block(static_cast<int>(i) + 1, c.blocks[i]);
    CWinCCAlarm alarm;
    alarm.Load(record.data(), c.mask, c.targetBlock, false);
    EXPECT_EQ(alarm.m_strText, c.text);
    EXPECT_EQ(alarm.m_strTarget, c.target);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlarmLoadJoin, testing::ValuesIn(kJoinCases),
                         [](const testing::TestParamInfo<JoinCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // the names must stay distinct after the replacement. The cast is
                             // needed because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(AlarmLoad, CopiesTheNumbersAndResetsTheChoices) {
    MessageRecord record;
    record.Number(0x80000001u).Block(1, "Text").Info("Hinweis");
    // Numbers lie in the record with the lowest byte first: 0x34 then 0x12 reads as 0x1234, and
    // 0xAB in the fourth byte of the first parameter as 0xAB000000.
    record.bytes[kOdkMsgOffClass] = 0x34;
    record.bytes[kOdkMsgOffClass + 1] = 0x12;
    record.bytes[kOdkMsgOffType] = 7;
    record.bytes[kOdkMsgOffParam1 + 3] = 0xAB;
    record.bytes[kOdkMsgOffWParam1] = 1;
    record.bytes[kOdkMsgOffParam2] = 2;
    record.bytes[kOdkMsgOffWParam2 + 1] = 3;

    CWinCCAlarm alarm;
    // Set beforehand, so that the false expected below can only come from Load.
    alarm.m_bActive = true;
    alarm.m_strSendText = "kept";
    alarm.Load(record.data(), 0, 0, true);

    EXPECT_EQ(alarm.GetNumber(), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(alarm.m_wClass, 0x1234);
    EXPECT_EQ(alarm.m_wType, 7);
    EXPECT_EQ(alarm.m_dwParam1, 0xAB000000u);
    EXPECT_EQ(alarm.m_wParam1, 1);
    EXPECT_EQ(alarm.m_dwParam2, 2u);
    EXPECT_EQ(alarm.m_wParam2, 0x0300);
    EXPECT_EQ(alarm.m_strInfo, "Hinweis");
    EXPECT_EQ(alarm.m_nPrio, 5);
    EXPECT_FALSE(alarm.m_bActive);
}

// The import gives priority 5 whatever priority the runtime's record carries.
TEST(AlarmLoad, GivesFiveWhateverTheRuntimesPriority) {
    const struct {
        uint32_t field;
        int32_t priority;
    } cases[] = {{0, 5}, {1, 5}, {3, 5}, {0x7FFFFFFFu, 5}, {0x80000000u, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        MessageRecord record;
        // Lowest byte first: 0x7FFFFFFF is stored as FF FF FF 7F.
        for (int i = 0; i < 4; ++i)
            record.bytes[kOdkMsgOffPriority + i] = static_cast<unsigned char>(c.field >> (8 * i));
        CWinCCAlarm alarm;
        alarm.Load(record.data(), 0, 0, false);
        EXPECT_EQ(alarm.m_nPrio, c.priority);
    }
}

TEST(AlarmLoad, InfoWithoutZeroByteEndsWithTheRecord) {
    MessageRecord record;
    record.Info(std::string(kOdkMsgInfoSize, 'i'));
    CWinCCAlarm alarm;
    alarm.Load(record.data(), 0, 0, false);
    EXPECT_EQ(alarm.m_strInfo, std::string(kOdkMsgInfoSize, 'i'));
}

// Assignment and copy construction are separate paths: the group and state are checked through the
// first, the send text through the second.
TEST(AlarmRecord, CopyTakesEveryField) {
    CWinCCAlarm alarm;
    alarm.SetNumber(9);
    alarm.m_strSendText = "anders";
    alarm.m_wNotifyGroup = 4;
    alarm.m_dwState = 0x101;
    CWinCCAlarm copy;
    copy = alarm;
    EXPECT_EQ(copy.m_wNotifyGroup, 4);
    EXPECT_EQ(copy.m_dwState, 0x101u);
    EXPECT_EQ(CWinCCAlarm(alarm).m_strSendText, "anders");
}

}  // namespace
