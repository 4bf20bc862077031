#pragma once

#include <cstdint>
#include <string>

// value in upper-case hexadecimal digits, padded with zeros to at least `digits` of them:
// TextHex(0x80004005) is "80004005", TextHex(0xA, 2) is "0A".
std::string TextHex(uint32_t value, int digits = 8);
