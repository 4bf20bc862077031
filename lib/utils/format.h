#pragma once

// The bounded formatting shared by the format functions of the utility library.

#include <cstdarg>
#include <string>

// vsnprintf into a 4096-byte buffer; a longer result is cut to 4095 characters.
std::string UtilsFormatTextV(const char* format, va_list args);
