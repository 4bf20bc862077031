/*
 * Narrows a view from both ends without copying characters.
 */
#include "lib/utils/utils.h"

std::string_view UtilsTrim(std::string_view text, std::string_view characters) {
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    // Some character is kept here, so last is found and is never before first.
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}
