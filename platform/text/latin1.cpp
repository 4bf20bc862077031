/*
 * Decodes and encodes single UTF-8 characters and builds the whole-text conversions, the check and
 * the character count on these two steps. The loops over UTF-8 advance by the length
 * TextDecodeUtf8 returns, and each decides for itself what a malformed sequence means: the
 * conversion replaces one byte and continues, the count gives up. No state is shared between
 * calls.
 */
#include "platform/text/latin1.h"

size_t TextDecodeUtf8(std::string_view text, size_t pos, char32_t* codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    size_t length;
    char32_t value;
    // The smallest value that needs this many bytes; a smaller result means the sequence was
    // overlong, as E0 80 80 is with the value 0.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads length - 1 bytes after the lead without checking the
    // end again.
    if (pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms and surrogates would let one character hide behind another spelling.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

// Picks the shortest form by range, which is what the decoder's minimum demands. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void TextAppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string TextLatin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size() + latin1.size() / 8);
    // Without the cast, a signed char such as 0xE9 would widen to a huge code point instead of
    // U+00E9.
    for (char c : latin1) TextAppendUtf8(utf8, static_cast<unsigned char>(c));
    return utf8;
}

std::string TextUtf8ToLatin1(std::string_view utf8, bool* lossless) {
    std::string latin1;
    latin1.reserve(utf8.size());
    bool exact = true;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t codePoint = 0;
        size_t length = TextDecodeUtf8(utf8, pos, &codePoint);
        if (length == 0) {
            // A byte that is no UTF-8 cannot be told apart from a lost character.
            codePoint = 0x100;
            length = 1;
        }
        if (codePoint > 0xFF) {
            exact = false;
            latin1 += '?';
        } else {
            latin1 += static_cast<char>(codePoint);
        }
        pos += length;
    }
    // Reported once for the whole text; an empty text counts as lossless.
    if (lossless) *lossless = exact;
    return latin1;
}

bool TextUtf8Length(std::string_view text, size_t* characters) {
    size_t pos = 0;
    size_t count = 0;
    while (pos < text.size()) {
        char32_t codePoint = 0;
        const size_t length = TextDecodeUtf8(text, pos, &codePoint);
        // On failure *characters keeps its old value, because the count is stored only after the
        // whole text has passed.
        if (length == 0) return false;
        pos += length;
        ++count;
    }
    *characters = count;
    return true;
}

bool TextIsUtf8(std::string_view text) {
    size_t characters = 0;
    return TextUtf8Length(text, &characters);
}
