#pragma once

// The check of the files a station reads from its program folder, as "morlec --check" runs it
// and the station after it took up a changed configuration: the configuration file, the
// redundancy file beside it and the catalogue file of the project the configuration names.
// It reads them, bounded, and changes nothing. Every finding is one line:
// - in a profile file, every section nothing reads, every key its section does not know,
//   every value outside what its setting takes, a second section or key of the same name
//   (only the first counts) and every line that is neither a section, an entry nor a comment;
// - in the catalogue file, every line that does not read as a record, with its line number.
// A file that is missing is no finding: the settings then have their defaults, the catalogue
// is empty until an import. A file that cannot be read (no regular file, too large, a read
// error, zero bytes in it) is said apart from the findings. Whether Tavrix knows the
// catalogue's recipients is not checked here: that needs the server.

#include <cstddef>
#include <string>
#include <vector>

class IDiagnostics;
class IFsBackend;

// One finding: the file's path as the system names it, the line (0 where no line is meant)
// and what is wrong, in the program's Latin-1 since it quotes the file.
struct ConfigFinding {
    std::string file;
    size_t line = 0;
    std::string what;

    // "<file>:<line>: <what>", or "<file>: <what>" without a line.
    std::string Text() const;
};

struct ConfigCheckReport {
    // In file order.
    std::vector<ConfigFinding> findings;
    // A file that could not be read, with why (line 0).
    std::vector<ConfigFinding> unreadable;
    // Every file looked at, with what it means behind one that does not exist.
    std::vector<std::string> files;

    // 0 when clean, 1 with findings, 2 when a file could not be read.
    int ExitCode() const;
    // The unreadable files and the findings, one line each, without line ends.
    std::vector<std::string> Lines() const;
    // The closing line "morlec --check: ..." that names the outcome and the files read.
    std::string Summary() const;
};

// More findings than this in one file are counted, not listed: a file of some other kind
// would otherwise fill the screen with one line for each of its lines.
inline constexpr size_t kConfigCheckMaxFindings = 1000;

// Checks configFile (the program path with the extension "cfg"), its "cfg2" and the
// catalogue file of its "Project" in the same folder.
ConfigCheckReport ConfigCheck(IFsBackend& files, const std::string& configFile);

// The check of a profile file's content alone, for the configuration file (redundancy false)
// or the redundancy file: the findings, each beginning with fileName.
std::vector<ConfigFinding> ConfigCheckProfileText(const std::string& content,
                                                  const std::string& fileName, bool redundancy);
// The check of a catalogue file's content alone.
std::vector<ConfigFinding> ConfigCheckCatalogueText(const std::string& content,
                                                    const std::string& fileName);

// What "morlec --check" prints for the program file at programPath: out, the unreadable files
// and the findings one a line in UTF-8 for standard output; err, the summary for standard
// error; status, the exit code.
struct ConfigCheckOutput {
    std::string out;
    std::string err;
    int status = 0;
};
ConfigCheckOutput ConfigCheckProgram(IFsBackend& files, const std::string& programPath);

// The report's lines as the station says them after it took up a changed file, each as
// "Morlec: Check: <line>", whatever the diagnostics switch says.
void WriteCheckFindings(IDiagnostics& diagnostics, const ConfigCheckReport& report);
