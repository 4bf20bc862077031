#pragma once

// How long the page log keeps its rows and how large it may grow: section "PageLog" of the
// configuration file, its own section beside the settings, edited by hand. "KeepDays" (1 to
// 3650, default 90) and "MaxSizeMB" (1 to 1048576 megabytes of 1,048,576 bytes, default 1024).
// A missing key takes its default; a value that is no whole number in its range takes the
// default too, with a line for the diagnostics.

#include <cstdint>
#include <string>
#include <vector>

class CTooLargeReports;
class IFsBackend;

struct PageLogSettings {
    static constexpr const char* kSection = "PageLog";
    static constexpr const char* kKeepDaysKey = "KeepDays";
    static constexpr const char* kMaxSizeKey = "MaxSizeMB";
    static constexpr int32_t kDefaultKeepDays = 90;
    static constexpr int32_t kMaxKeepDays = 3650;
    static constexpr int32_t kDefaultMaxSizeMB = 1024;
    static constexpr int32_t kMaxMaxSizeMB = 1024 * 1024;

    int32_t keepDays = kDefaultKeepDays;
    int32_t maxSizeMB = kDefaultMaxSizeMB;

    // The limits in the units of the page log's pruning.
    int64_t MaxAgeMs() const { return int64_t{keepDays} * 24 * 60 * 60 * 1000; }
    int64_t MaxBytes() const { return int64_t{maxSizeMB} * 1024 * 1024; }

    // Reads the section of the configuration file; notes receive one line for each value
    // that was not taken. A file that cannot be read gives the defaults.
    static PageLogSettings Read(IFsBackend& files, const std::string& configFile,
                                CTooLargeReports& tooLarge, std::vector<std::string>* notes);
};
