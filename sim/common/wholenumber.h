#pragma once

// Numbers given to the simulators as whole words: control-command arguments and the fields
// of a project file. A word is a number only as a whole; "12x" or "" is none.

#include <cstdint>
#include <string_view>

enum class SimNumber { kOk, kBad, kOutOfRange };
enum class SimBase { kDecimal, kDecimalOrHex };

// Reads the word as an unsigned number: decimal, or with kDecimalOrHex also hexadecimal
// after "0x" or "0X". kBad for an empty word or any other character; kOutOfRange above max.
// *value is set only when the result is kOk.
SimNumber SimParseUnsigned(std::string_view word, uint64_t max, uint64_t* value,
                           SimBase base = SimBase::kDecimalOrHex);
// Reads the word as a decimal number with an optional leading '-', from min to max.
SimNumber SimParseSigned(std::string_view word, int64_t min, int64_t max, int64_t* value);

// The usual cases: 32 bits unsigned (decimal or hexadecimal) and 32 bits signed (decimal).
bool SimToUint32(std::string_view word, uint32_t* value);
bool SimToInt32(std::string_view word, int32_t* value);
