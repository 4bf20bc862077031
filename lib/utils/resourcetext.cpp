/*
 * Turns string-table entries into texts, either as they stand or as the printf format for the
 * caller's arguments.
 */
#include "lib/utils/utils.h"

#include <cstdarg>
#include <string>

#include "lib/utils/format.h"
#include "platform/resources/resources.h"

std::string UtilsLoadText(unsigned id) {
    const char* text = ResourceString(id);
    return text != nullptr ? std::string(text) : std::string();
}

std::string UtilsFormatResource(unsigned id, ...) {
    std::string format = UtilsLoadText(id);
    if (format.empty()) return {};
    va_list args;
    va_start(args, id);
    // The arguments must match the entry's conversions in number and type; the compiler cannot
    // check a format read at run time.
    std::string text = UtilsFormatTextV(format.c_str(), args);
    va_end(args);
    return text;
}
