/*
 * Writes message and class records into zeroed byte buffers at the offsets of the ODK layout; the
 * MessageRecord setters return the object, so calls can be chained.
 */
#include "tests/support/plantrecords.h"

#include <algorithm>
#include <cstring>

namespace {

// Lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void PutDword(unsigned char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

MessageRecord::MessageRecord() = default;

MessageRecord& MessageRecord::Number(uint32_t number) {
    PutDword(&bytes[kOdkMsgOffNumber], number);
    return *this;
}

MessageRecord& MessageRecord::Block(int n, const std::string& text) {
    unsigned char* block =
        &bytes[kOdkMsgOffTextBlocks + static_cast<size_t>(n - 1) * kOdkMsgTextBlockSize];
    // Clearing the whole block first keeps the end of a longer earlier text from showing behind a
    // shorter one; a text that fills the block has no terminating zero.
    std::memset(block, 0, kOdkMsgTextBlockSize);
    std::memcpy(block, text.data(), std::min(text.size(), kOdkMsgTextBlockSize));
    return *this;
}

MessageRecord& MessageRecord::Info(const std::string& text) {
    std::memset(&bytes[kOdkMsgOffInfo], 0, kOdkMsgInfoSize);
    std::memcpy(&bytes[kOdkMsgOffInfo], text.data(), std::min(text.size(), kOdkMsgInfoSize));
    return *this;
}

std::vector<unsigned char> ClassRecord(uint32_t number, const std::u16string& name) {
    std::vector<unsigned char> record(kOdkClassRecordSize);
    // The name field ends where the number begins.
    for (size_t i = 0; i < name.size() && 2 * i + 1 < kOdkClassOffNumber; ++i) {
        // Low byte first: the unit 0x00D6 becomes D6 00.
        record[kOdkClassOffName + 2 * i] = static_cast<unsigned char>(name[i] & 0xFF);
        record[kOdkClassOffName + 2 * i + 1] = static_cast<unsigned char>(name[i] >> 8);
    }
    PutDword(&record[kOdkClassOffNumber], number);
    return record;
}
