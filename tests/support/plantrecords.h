#pragma once

// The raw SCADA records of a plant's messages and classes, as the runtime hands them to the
// link, laid out byte by byte here rather than by the platform's own record builder, so a
// test of the decoding does not take its input from the code it checks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/odk/odk.h"

struct MessageRecord {
    MessageRecord();
    MessageRecord& Number(uint32_t number);
    MessageRecord& Block(int n, const std::string& text);  // n from 1 to 10; cut at 65 bytes
    MessageRecord& Info(const std::string& text);
    const void* data() const { return bytes.data(); }

    std::array<unsigned char, kOdkMessageRecordSize> bytes{};
};

// A class record whose name is given as UTF-16 code units.
std::vector<unsigned char> ClassRecord(uint32_t number, const std::u16string& name);
