#include "lib/utils/format.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "lib/utils/utils.h"

std::string UtilsFormatTextV(const char* format, va_list args) {
    if (format == nullptr) return {};
    // The result is bounded: a longer text is cut to what fits with its terminating zero.
    char buffer[4096];
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) return {};
    size_t kept = static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length)
                                                              : sizeof buffer - 1;
    return std::string(buffer, kept);
}

std::string UtilsFormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = UtilsFormatTextV(format, args);
    va_end(args);
    return text;
}
