#include "wincc/textblockmask.h"

uint16_t MakeTextBlockMask(const std::string&) { return 0; }
