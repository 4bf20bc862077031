#include "wincc/textblockmask.h"

#include <string>

#include "lib/utils/utils.h"

uint16_t MakeTextBlockMask(const std::string& textBlock) {
    CStringArray fields;
    UtilsSplit(textBlock, fields, ';', true);
    uint16_t mask = 0;
    for (const std::string& field : fields) {
        if (!UtilsIsDigits(field)) continue;
        // Base 0 as everywhere else in the settings: a leading 0 reads the field as octal.
        int32_t block = UtilsTextToLong(field, 0);
        if (block >= 1 && block <= 16) mask = static_cast<uint16_t>(mask | (1u << (block - 1)));
    }
    return mask;
}
