#pragma once

#include <string>
#include <string_view>

// A text with every byte outside printable ASCII (and outside well-formed UTF-8 when the
// whole text is not UTF-8) written as \xNN, so that it fits on one journal or list line.
std::string TavrixPrintable(std::string_view text);
