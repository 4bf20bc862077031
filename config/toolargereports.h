#pragma once

// The memory of the file last reported as too large to read, with the status it had then:
// a refused file is named once, not at every one of the reads that loading the settings
// makes, and again once it has changed. Whoever owns the reads of a station's files keeps
// one, so two stations in one process each report their own files. Any thread may use it.

#include <mutex>
#include <string>

#include "platform/fs/fs.h"

class CTooLargeReports {
public:
    // True when fileName with this status is not the file last reported; from now on it is.
    bool FirstReport(const std::string& fileName, const FsStatus& status);

private:
    std::mutex m_mutex;
    std::string m_strLastName;  // guarded by m_mutex
    FsStatus m_last{};          // guarded by m_mutex
};
