#pragma once

// The program's resources: string table 101 to 115 (Latin-1 texts), bitmaps 134 to 137,
// icon 128.

// Text of a string-table entry, or nullptr when the table has none of that number.
const char* ResourceString(unsigned id);
