#pragma once

// Raw SCADA records and a scratch program folder for the record and catalogue tests. Files
// are read and written whole with the helpers of tests/support/tempfolder.h.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/odk/odk.h"
#include "tests/support/tempfolder.h"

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

// A fresh folder that the program path points into for the test's lifetime.
class ScratchProgramFolder {
public:
    ScratchProgramFolder();
    ~ScratchProgramFolder();
    const std::string& Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }
    std::vector<std::string> Entries() const { return m_folder.Entries(); }

private:
    TempFolder m_folder{"morlec-records"};
};
