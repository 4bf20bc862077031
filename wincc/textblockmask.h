#pragma once

#include <cstdint>
#include <string>

// The text blocks to join into a message text, from the configured list of block numbers
// ("1;3;5"): bit n-1 for each block number n from 1 to 16. "<automatisch>" and an empty
// list give 0 (every block).
uint16_t MakeTextBlockMask(const std::string& textBlock);
