// Drives the separated-list readers and the number readers with arbitrary text. The first
// bytes choose the separators, quoting, field number and base; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/utils/utils.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string Join(const CStringArray& fields, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += separator;
        text += fields[i];
    }
    return text;
}

void SplitByCharacter(const std::string& text, char separator, bool quotes) {
    CStringArray fields;
    int count = UtilsSplit(text, fields, separator, quotes);
    Check(count == static_cast<int>(fields.size()));
    Check(text.empty() == fields.empty());
    if (!quotes) Check(Join(fields, std::string(1, separator)) == text);
    // Field n of UtilsGetField is the n-th field of UtilsSplit, except where the comma
    // falls back to the semicolon.
    if (separator != ',') {
        for (size_t i = 0; i < fields.size() && i < 32; ++i) {
            Check(UtilsGetField(text, static_cast<int>(i) + 1, separator, quotes) == fields[i]);
        }
        Check(UtilsGetField(text, count + 1, separator, quotes).empty());
    }
}

void SplitByText(const std::string& text, const std::string& separator, bool quotes) {
    CStringArray fields{"before"};
    int count = UtilsSplitByText(text, fields, separator, quotes);
    // The count is the array's size afterwards, but 0 for an empty text.
    Check(count == (text.empty() ? 0 : static_cast<int>(fields.size())));
    fields.erase(fields.begin());
    if (separator.empty()) Check(fields.size() == (text.empty() ? 0u : 1u));
    if (!quotes) Check(Join(fields, separator) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const char separator = static_cast<char>(data[0]);
    const bool quotes = (data[1] & 1) != 0;
    const int field = static_cast<int8_t>(data[2]);
    const size_t separatorLength = data[3] % 4;  // 0 to 3 characters
    data += 4;
    size -= 4;
    if (size < separatorLength) return 0;
    const std::string textSeparator(reinterpret_cast<const char*>(data), separatorLength);
    const std::string text(reinterpret_cast<const char*>(data) + separatorLength,
                           size - separatorLength);

    (void)UtilsGetField(text, field, separator, quotes);
    (void)UtilsGetField(text, field, ',', quotes);
    SplitByCharacter(text, separator, quotes);
    SplitByText(text, textSeparator, quotes);
    SplitByText(text, "\r\n", quotes);

    const int base = field < 0 ? 0 : field % 38;  // 0, the valid bases and a few invalid ones
    int32_t number = UtilsTextToLong(text, base);
    Check(UtilsTextToLong(UtilsLongToText(number), 10) == number);
    (void)UtilsTextToULong(text, base);
    (void)UtilsIsDigits(text);
    return 0;
}
