#include "sim/tavrix/printable.h"

#include "platform/tavrix/textcodec.h"

std::string TavrixPrintable(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    const bool keepHighBytes = TavrixIsUtf8(text);
    std::string printable;
    printable.reserve(text.size());
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 0x20 && b < 0x7F) || (b >= 0x80 && keepHighBytes)) {
            printable += c;
        } else {
            printable += "\\x";
            printable += kHex[b >> 4];
            printable += kHex[b & 0xF];
        }
    }
    return printable;
}
