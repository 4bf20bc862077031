#pragma once

#include <string>
#include <string_view>

// Texts of the program are 8-bit Latin-1; on the wire to the paging server they are UTF-8.

// Every Latin-1 byte becomes its code point in UTF-8.
std::string TavrixLatin1ToUtf8(std::string_view latin1);
// Code points up to U+00FF become their byte; a code point beyond Latin-1 and every byte of
// a malformed sequence become '?', as the platform's conversion to an 8-bit code page does.
std::string TavrixUtf8ToLatin1(std::string_view utf8);
// True when text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool TavrixIsUtf8(std::string_view text);
