/*
 * Turns plain class, message, notification and tag values into fixed byte layouts, and reads tag
 * keys and error texts back out of theirs. The builders write at given offsets into memory the
 * caller owns and do not clear it first; the zero that ends a shortened text is the caller's own
 * zero fill. Text is converted before it is cut, so limits count characters or UTF-16 units of the
 * target encoding and not UTF-8 bytes.
 */
#include "platform/odk/odkrecords.h"

#include <algorithm>
#include <cstring>

#include "platform/text/fields.h"
#include "platform/text/latin1.h"

namespace {

// Writes no terminator: maxChars is one less than the field, so the last byte keeps the zero it
// had. Each Latin-1 character is one byte, which makes the byte limit a character limit.
void CopyLatin1(std::string_view utf8, unsigned char* field, size_t maxChars) {
    const std::string latin1 = TextUtf8ToLatin1(utf8);
    std::memcpy(field, latin1.data(), std::min(latin1.size(), maxChars));
}

}  // namespace

void OdkBuildClassRecord(const OdkClassDef& def, unsigned char* record) {
    std::u16string name;
    // A malformed name yields an empty one instead of a half-decoded one; the number is still
    // written, so the class stays in the list.
    if (!OdkUtf8ToUtf16(def.name, &name)) name.clear();
    // With the name at 0 and the number at 134 the limit is 134 / 2 - 1 = 66 units, and the 67th
    // stays zero.
    if (name.size() > kOdkClassNameMax) name.resize(kOdkClassNameMax);
    for (size_t i = 0; i < name.size(); ++i)
        WriteLe<uint16_t>(record, kOdkClassOffName + 2 * i, name[i]);
    WriteLe<uint32_t>(record, kOdkClassOffNumber, def.number);
}

void OdkBuildMessageRecord(const OdkMessageDef& def, unsigned char* record) {
    WriteLe<uint32_t>(record, kOdkMsgOffNumber, def.number);
    WriteLe<uint16_t>(record, kOdkMsgOffClass, def.classNumber);
    WriteLe<uint16_t>(record, kOdkMsgOffType, def.type);
    WriteLe<uint32_t>(record, kOdkMsgOffPriority, def.priority);
    for (size_t i = 0; i < kOdkMsgTextBlockCount; ++i) {
        // The blocks lie back to back at a fixed stride, so an empty block still takes its whole
        // field and later ones do not move.
        CopyLatin1(def.blocks[i], record + kOdkMsgOffTextBlocks + i * kOdkMsgTextBlockSize,
                   kOdkMsgTextBlockMax);
    }
    WriteLe<uint32_t>(record, kOdkMsgOffParam1, def.param1);
    WriteLe<uint16_t>(record, kOdkMsgOffWParam1, def.wparam1);
    WriteLe<uint32_t>(record, kOdkMsgOffParam2, def.param2);
    WriteLe<uint16_t>(record, kOdkMsgOffWParam2, def.wparam2);
    CopyLatin1(def.info, record + kOdkMsgOffInfo, kOdkMsgInfoMax);
}

void OdkBuildNotifyItem(uint32_t state, uint32_t number, unsigned char* item) {
    WriteLe<uint32_t>(item, kOdkItemOffState, state);
    WriteLe<uint32_t>(item, kOdkItemOffNumber, number);
}

bool OdkUtf8ToUtf16(std::string_view utf8, std::u16string* out) {
    out->clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const size_t length = TextDecodeUtf8(utf8, pos, &cp);
        // On failure out keeps what was decoded before the bad byte; the callers here clear it
        // themselves.
        if (length == 0) return false;
        pos += length;
        if (cp >= 0x10000) {
            // A character above U+FFFF becomes a surrogate pair: U+1F600 leaves 0xF600, whose
            // upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

std::string OdkUtf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // The reverse step: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // increment skips the second half, which would otherwise be read again as a lone
            // surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so the replacement
            // character stands in for it.
            cp = 0xFFFD;
        }
        TextAppendUtf8(out, cp);
    }
    return out;
}

std::string OdkErrorText(const CMN_ERROR& error) {
    return ReadFieldText(error.szErrorText, 0, sizeof error.szErrorText);
}

void OdkReadTagKey(const unsigned char* key, DWORD* type, std::string* name) {
    *type = ReadLe<uint32_t>(key, kOdkVarKeyOffType);
    *name = ReadFieldText(key, kOdkVarKeyOffName, kOdkVarKeyNameMax);
}

void OdkBuildTagValue(bool isText, int32_t number, std::string_view textUtf8,
                      unsigned char* record) {
    // The text of the last read stays valid until this thread reads again.
    thread_local std::u16string text;
    OdkVariant variant{};
    if (isText) {
        if (!OdkUtf8ToUtf16(textUtf8, &text)) text.clear();
        variant.vt = VT_BSTR;
        variant.bstrVal = text.c_str();
    } else {
        variant.vt = VT_I4;
        variant.lVal = number;
    }
    // Copied bytewise, as a value's place in the caller's record array need not be aligned for the
    // struct.
    std::memcpy(record + kOdkVarValueOffVariant, &variant, sizeof(variant));
}
