/*
 * Fills a buffer from its end with the lowest digit first, then pads on the left.
 */
#include "platform/text/hex.h"

std::string TextHex(uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char buffer[8];
    size_t count = 0;
    // Runs at least once, so zero still gives one digit.
    do {
        buffer[sizeof buffer - ++count] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    const size_t width = digits > 0 ? static_cast<size_t>(digits) : 0;
    std::string text(width > count ? width - count : 0, '0');
    text.append(buffer + sizeof buffer - count, count);
    return text;
}
