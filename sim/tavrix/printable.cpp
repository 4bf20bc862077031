/*
 * Escapes byte by byte, but decides once for the whole text whether high bytes stay: a single
 * malformed sequence gets all of them escaped.
 */
#include "sim/tavrix/printable.h"

#include "platform/text/hex.h"
#include "platform/text/latin1.h"

std::string TavrixPrintable(std::string_view text) {
    const bool keepHighBytes = TextIsUtf8(text);
    std::string printable;
    printable.reserve(text.size());
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 0x20 && b < 0x7F) || (b >= 0x80 && keepHighBytes)) {
            printable += c;
        } else {
            // A tab becomes \x09.
            printable += "\\x" + TextHex(b, 2);
        }
    }
    return printable;
}
