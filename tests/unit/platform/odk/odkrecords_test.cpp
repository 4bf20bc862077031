/*
 * Pins the byte layout of the message, class, notify and tag key records, and the text conversions
 * that fill them. The static_asserts fix sizes and offsets at compile time; the tests then build
 * records into zeroed buffers and read the fields back byte by byte at those offsets. Overlong
 * texts and malformed UTF-8 cover the edges, where a text must neither reach the next field nor
 * lose its terminating zero.
 */
#include "platform/odk/odkrecords.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/odk/odk.h"
#include "platform/text/latin1.h"

static_assert(kOdkMessageRecordSize == 1032);
// The text blocks lie back to back and end at byte 706; a changed block size or count would shift
// what follows them.
static_assert(kOdkMsgOffTextBlocks + kOdkMsgTextBlockCount * kOdkMsgTextBlockSize == 706);
static_assert(kOdkMsgOffInfo + kOdkMsgInfoSize == kOdkMessageRecordSize);
static_assert(kOdkClassRecordSize == 3448 && kOdkClassOffNumber == 134);
static_assert(kOdkNotifyItemSize == 450 && kOdkItemOffNumber == 4);
static_assert(kOdkVarKeySize == 141 && kOdkVarValueSize == 298 && kOdkVarValueOffVariant == 278);
static_assert(offsetof(CMN_ERROR, dwError1) == 0 && offsetof(CMN_ERROR, szErrorText) == 20);
// Both members start at the same offset, so they share storage and writing one overwrites the
// other.
static_assert(offsetof(OdkVariant, lVal) == 8 && offsetof(OdkVariant, bstrVal) == 8);
static_assert(kOdkClassNameMax == 66 && kOdkMsgTextBlockMax == 64);

namespace {

// Reads little-endian whatever the host's byte order or the field's alignment: bytes 04 03 02 01
// give 0x01020304. The top byte is cast before the shift because a value of 0x80 or more would not
// fit a signed int.
uint32_t Get32(const unsigned char* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}
uint16_t Get16(const unsigned char* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Reads up to the first zero byte, so a block that lost its terminator would show up as text
// running on into the next block.
std::string Block(const std::vector<unsigned char>& record, size_t block) {
    return reinterpret_cast<const char*>(record.data() + kOdkMsgOffTextBlocks +
                                         block * kOdkMsgTextBlockSize);
}

TEST(OdkRecords, MessageRecordPutsEveryFieldAtItsOffset) {
    // Nearly every byte differs between the fields, so a swapped field or a wrong byte order
    // cannot pass by chance.
    OdkMessageDef def;
    def.number = 0x01020304;
    def.classNumber = 0x0506;
    def.type = 0x0708;
    def.param1 = 0x11121314;
    def.wparam1 = 0x1516;
    def.param2 = 0x21222324;
    def.wparam2 = 0x2526;
    def.priority = 0x31323334;
    def.blocks[0] = "Füllstand @1%5.1f@ m zu hoch";
    def.blocks[2] = "Meier;Schulz";
    def.blocks[9] = "letzter";
    def.info = "Prüfen";
    std::vector<unsigned char> record(kOdkMessageRecordSize, 0);
    OdkBuildMessageRecord(def, record.data());

    EXPECT_EQ(Get32(&record[kOdkMsgOffNumber]), 0x01020304u);
    EXPECT_EQ(Get16(&record[kOdkMsgOffClass]), 0x0506);
    EXPECT_EQ(Get16(&record[kOdkMsgOffType]), 0x0708);
    EXPECT_EQ(Get32(&record[kOdkMsgOffPriority]), 0x31323334u);
    EXPECT_EQ(Get32(&record[kOdkMsgOffParam1]), 0x11121314u);
    EXPECT_EQ(Get16(&record[kOdkMsgOffWParam1]), 0x1516);
    EXPECT_EQ(Get32(&record[kOdkMsgOffParam2]), 0x21222324u);
    EXPECT_EQ(Get16(&record[kOdkMsgOffWParam2]), 0x2526);
    EXPECT_EQ(Block(record, 0), "F\xFCllstand @1%5.1f@ m zu hoch");  // Latin-1
    EXPECT_EQ(Block(record, 1), "");
    EXPECT_EQ(Block(record, 2), "Meier;Schulz");
    EXPECT_EQ(Block(record, 9), "letzter");
    // The literal is split because the f of "fen" is a hex digit and would otherwise be read as
    // part of the escape.
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[kOdkMsgOffInfo]),
                 "Pr\xFC"
                 "fen");
}

TEST(OdkRecords, TextsAreCutToTheirFieldsAndKeepTheirZero) {
    OdkMessageDef def;
    def.blocks[0] = std::string(100, 'a');
    def.blocks[1] = "b";
    def.info = std::string(400, 'i');
    std::vector<unsigned char> record(kOdkMessageRecordSize, 0);
    OdkBuildMessageRecord(def, record.data());
    // 100 characters are cut to 64, and the neighbouring "b" shows that the cut text did not spill
    // over.
    EXPECT_EQ(Block(record, 0), std::string(64, 'a'));
    EXPECT_EQ(Block(record, 1), "b");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[kOdkMsgOffInfo])),
              std::string(kOdkMsgInfoMax, 'i'));
    // The info field ends the record, so its last byte is the terminator that 400 characters must
    // not overwrite.
    EXPECT_EQ(record.back(), 0);
}

TEST(OdkRecords, CharacterBeyondLatin1BecomesQuestionMarkInMessageText) {
    bool lossless = true;
    // The arrow takes three bytes in UTF-8 but becomes a single question mark. The next conversion
    // must set the flag back to true, so it reports each call by itself.
    EXPECT_EQ(TextUtf8ToLatin1("Druck \xE2\x86\x92 hoch", &lossless), "Druck ? hoch");
    EXPECT_FALSE(lossless);
    EXPECT_EQ(TextUtf8ToLatin1("\xC3\xA4", &lossless), "\xE4");
    EXPECT_TRUE(lossless);
    EXPECT_EQ(TextLatin1ToUtf8("\xE4"), "\xC3\xA4");
}

TEST(OdkRecords, ClassRecordHoldsUtf16NameAndNumber) {
    std::vector<unsigned char> record(kOdkClassRecordSize, 0);
    OdkBuildClassRecord(OdkClassDef{77, "Grenzwert \xCE\xA9"}, record.data());  // Ω
    EXPECT_EQ(Get32(&record[kOdkClassOffNumber]), 77u);
    const std::u16string expected = u"Grenzwert \u03A9";
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Get16(&record[2 * i]), expected[i]) << i;
    // The name has 11 UTF-16 units, so its terminator is the unit at byte 22.
    EXPECT_EQ(Get16(&record[2 * expected.size()]), 0);
}

TEST(OdkRecords, LongClassNameLeavesTheNumberIntact) {
    std::vector<unsigned char> record(kOdkClassRecordSize, 0);
    OdkBuildClassRecord(OdkClassDef{5, std::string(200, 'x')}, record.data());
    EXPECT_EQ(Get32(&record[kOdkClassOffNumber]), 5u);
    // 66 units fill bytes 0 to 131 and the terminator takes 132 and 133, right before the number
    // at 134. One unit more would push the terminator into the number.
    EXPECT_EQ(Get16(&record[2 * kOdkClassNameMax]), 0);
}

TEST(OdkRecords, NotifyItemAndTagKey) {
    std::vector<unsigned char> item(kOdkNotifyItemSize, 0);
    OdkBuildNotifyItem(0x00010003, 4711, item.data());
    EXPECT_EQ(Get32(&item[kOdkItemOffState]), 0x00010003u);
    EXPECT_EQ(Get32(&item[kOdkItemOffNumber]), 4711u);

    std::vector<unsigned char> key(kOdkVarKeySize, 0);
    key[0] = kOdkVarKeyByName;
    // Fills the name to the end of the key, so the reader has to stop at the field's size instead
    // of searching for a zero.
    std::memset(&key[kOdkVarKeyOffName], 'n', kOdkVarKeySize - kOdkVarKeyOffName);  // no zero
    DWORD type = 0;
    std::string name;
    OdkReadTagKey(key.data(), &type, &name);
    EXPECT_EQ(type, kOdkVarKeyByName);
    EXPECT_EQ(name.size(), kOdkVarKeyNameMax);
}

TEST(OdkRecords, MalformedUtf8IsRefused) {
    std::u16string out;
    // In order: a lead byte without its continuation, an overlong form of zero, the surrogate
    // U+D800 and a five-byte sequence.
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(OdkUtf8ToUtf16(bad, &out));
    }
    EXPECT_TRUE(OdkUtf8ToUtf16("\xF0\x9F\x98\x80", &out));
    // U+1F600 lies beyond the 16-bit range, so it takes a surrogate pair and must come back as the
    // same four bytes.
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(OdkUtf16ToUtf8(out), "\xF0\x9F\x98\x80");
}

}  // namespace
