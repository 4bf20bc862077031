/*
 * Converts text between Latin-1 and UTF-8 and checks UTF-8, keeping no state between calls. Both
 * readers of UTF-8 walk the text through DecodeOne and advance by the length it returns. They
 * differ in what a length of 0 means: the conversion writes '?' and goes on, the check stops with
 * false.
 */
#include "platform/tavrix/textcodec.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 sequence at text[pos]; returns its length, or 0 when it is malformed.
size_t DecodeOne(std::string_view text, size_t pos, uint32_t* codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    size_t length;
    uint32_t value;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // is malformed and nothing beyond it is read.
    if (pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 yields 0, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

}  // namespace

std::string TavrixLatin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size() + latin1.size() / 8);
    for (char c : latin1) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8 += c;
        } else {
            // 0xE9 becomes C3 A9: the top two bits go into the lead byte, the low six into the
            // second.
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
}

std::string TavrixUtf8ToLatin1(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        uint32_t codePoint = 0;
        const size_t length = DecodeOne(utf8, pos, &codePoint);
        if (length == 0) {
            latin1 += '?';
            // Skips one byte only, so a valid character after a broken lead survives: C3 41 gives
            // "?A".
            ++pos;
            continue;
        }
        latin1 += codePoint <= 0xFF ? static_cast<char>(codePoint) : '?';
        pos += length;
    }
    return latin1;
}

bool TavrixIsUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t codePoint = 0;
        const size_t length = DecodeOne(text, pos, &codePoint);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}
