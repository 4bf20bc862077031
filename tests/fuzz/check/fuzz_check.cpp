// Feeds arbitrary bytes to the check of the program folder's files as the configuration
// file, the redundancy file and the catalogue file: the first input byte chooses which
// (several at once: each gets its share of the rest). Every finding must be one line that
// names its file, the count of findings of a file stays bounded, and the exit code must fit
// the report. The files are held in memory, so an input costs no disk work.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/fs/memoryfs.h"
#include "station/configcheck.h"

namespace {

constexpr const char* kConfig = "/fuzz/morlec.cfg";
constexpr const char* kRedundancy = "/fuzz/morlec.cfg2";
constexpr const char* kCatalogue = "/fuzz/Plant.MLX";

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_check: %s\n", what);
    std::abort();
}

void CheckFinding(const ConfigFinding& finding) {
    Check(finding.file == kConfig || finding.file == kRedundancy || finding.file == kCatalogue,
          "a finding names a file that was not checked");
    Check(!finding.what.empty(), "a finding says nothing");
    Check(finding.Text().find_first_of("\r\n") == std::string::npos,
          "a finding is more than one line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    FsMemoryBackend files;
    if (files.MakeFolder("/fuzz") != 0) std::abort();
    // The configuration names the project whose catalogue is checked, unless it is fuzzed.
    std::string config = "[Settings]\r\nProject=C:\\P\\Plant.MCP\r\n";
    if (choice & 1) config = std::string(rest.substr(0, rest.size() / 2)) + config;
    files.WriteFile(kConfig, config);
    if (choice & 2) files.WriteFile(kRedundancy, rest);
    if (choice & 4) files.WriteFile(kCatalogue, rest.substr(rest.size() / 3));

    const ConfigCheckReport report = ConfigCheck(files, kConfig);
    std::map<std::string, size_t> perFile;
    for (const ConfigFinding& finding : report.findings) {
        CheckFinding(finding);
        ++perFile[finding.file];
    }
    for (const auto& [file, count] : perFile) {
        Check(count <= kConfigCheckMaxFindings + 1, "a file's findings are not bounded");
    }
    for (const ConfigFinding& finding : report.unreadable) CheckFinding(finding);
    const int expected = !report.unreadable.empty() ? 2 : report.findings.empty() ? 0 : 1;
    Check(report.ExitCode() == expected, "the exit code does not fit the report");
    Check(report.Summary().find('\n') == std::string::npos, "the summary is more than one line");
    return 0;
}
