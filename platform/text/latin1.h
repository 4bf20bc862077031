#pragma once

// The one conversion between the program's texts, 8-bit Latin-1 (the platform's ANSI code
// page), and the UTF-8 of the sockets, the simulators' files and the terminal.

#include <cstddef>
#include <string>
#include <string_view>

// Every Latin-1 byte becomes its code point in UTF-8.
std::string TextLatin1ToUtf8(std::string_view latin1);
// Code points up to U+00FF become their byte. A code point beyond Latin-1 and every byte of
// a malformed sequence become '?', as the platform's conversion to an 8-bit code page does,
// and clear *lossless.
std::string TextUtf8ToLatin1(std::string_view utf8, bool* lossless = nullptr);
// True when text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool TextIsUtf8(std::string_view text);
// The number of characters of a well-formed UTF-8 text; false when it is malformed.
bool TextUtf8Length(std::string_view text, size_t* characters);

// The steps the conversions share, for the UTF-16 and character-count helpers of the client
// records. Decoding reads the sequence at text[pos] (pos < text.size()) and returns its
// length, or 0 when it is malformed.
size_t TextDecodeUtf8(std::string_view text, size_t pos, char32_t* codePoint);
// Appends codePoint (at most U+10FFFF) in UTF-8.
void TextAppendUtf8(std::string& out, char32_t codePoint);
