#include "platform/odk/odkrecords.h"

#include <cstring>

namespace {

void Put32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void Put16(unsigned char* at, uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// Decodes one UTF-8 sequence at pos; false on a malformed or overlong sequence.
bool NextCodePoint(std::string_view text, size_t& pos, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (pos + len > text.size()) return false;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += len;
    return true;
}

void CopyLatin1(std::string_view utf8, unsigned char* field, size_t maxChars) {
    const std::string latin1 = OdkUtf8ToLatin1(utf8);
    std::memcpy(field, latin1.data(), std::min(latin1.size(), maxChars));
}

}  // namespace

void OdkBuildClassRecord(const OdkClassDef& def, unsigned char* record) {
    std::u16string name;
    if (!OdkUtf8ToUtf16(def.name, &name)) name.clear();
    if (name.size() > kOdkClassNameMax) name.resize(kOdkClassNameMax);
    for (size_t i = 0; i < name.size(); ++i) Put16(record + kOdkClassOffName + 2 * i, name[i]);
    Put32(record + kOdkClassOffNumber, def.number);
}

void OdkBuildMessageRecord(const OdkMessageDef& def, unsigned char* record) {
    Put32(record + kOdkMsgOffNumber, def.number);
    Put16(record + kOdkMsgOffClass, def.classNumber);
    Put16(record + kOdkMsgOffType, def.type);
    for (size_t i = 0; i < kOdkMsgTextBlockCount; ++i) {
        CopyLatin1(def.blocks[i], record + kOdkMsgOffTextBlocks + i * kOdkMsgTextBlockSize,
                   kOdkMsgTextBlockMax);
    }
    Put32(record + kOdkMsgOffParam1, def.param1);
    Put16(record + kOdkMsgOffWParam1, def.wparam1);
    Put32(record + kOdkMsgOffParam2, def.param2);
    Put16(record + kOdkMsgOffWParam2, def.wparam2);
    CopyLatin1(def.info, record + kOdkMsgOffInfo, kOdkMsgInfoMax);
}

void OdkBuildNotifyItem(uint32_t state, uint32_t number, unsigned char* item) {
    Put32(item + kOdkItemOffState, state);
    Put32(item + kOdkItemOffNumber, number);
}

bool OdkUtf8ToUtf16(std::string_view utf8, std::u16string* out) {
    out->clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(utf8, pos, cp)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

bool OdkUtf8Length(std::string_view utf8, size_t* characters) {
    size_t pos = 0, count = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(utf8, pos, cp)) return false;
        ++count;
    }
    *characters = count;
    return true;
}

std::string OdkUtf8ToLatin1(std::string_view utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(utf8, pos, cp)) {
            // A byte that is no UTF-8 cannot be told apart from a lost character.
            cp = 0x100;
            ++pos;
        }
        if (cp > 0xFF) {
            exact = false;
            out.push_back('?');
        } else {
            out.push_back(static_cast<char>(cp));
        }
    }
    if (lossless) *lossless = exact;
    return out;
}

std::string OdkLatin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::string OdkUtf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void OdkReadTagKey(const unsigned char* key, DWORD* type, std::string* name) {
    *type = static_cast<DWORD>(key[0]) | static_cast<DWORD>(key[1]) << 8 |
            static_cast<DWORD>(key[2]) << 16 | static_cast<DWORD>(key[3]) << 24;
    const char* text = reinterpret_cast<const char*>(key + kOdkVarKeyOffName);
    size_t n = 0;
    while (n < kOdkVarKeyNameMax && text[n]) ++n;
    name->assign(text, n);
}

void OdkBuildTagValue(bool isText, int32_t number, std::string_view textUtf8, unsigned char* record) {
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
    std::memcpy(record + kOdkVarValueOffVariant, &variant, sizeof(variant));
}
