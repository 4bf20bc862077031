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
// error, zero bytes in it) is said apart from the findings. Given a way to ask Tavrix, the
// check also names every recipient of the catalogue and the default recipient that Tavrix
// does not know; when Tavrix cannot be asked, it says so in one note, which is no finding.

#include <cstddef>
#include <functional>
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
    // Why the recipients were not checked against Tavrix, when it was asked and could not
    // answer; no finding, so the exit code does not count it.
    std::string recipientsNotChecked;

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

// Asks Tavrix for its recipient table: true with the table's text, false with why it could not
// be asked. The check asks at most once, and only when the files name a recipient; it must
// answer within a few seconds whatever the server does.
using ConfigCheckTargetTable = std::function<bool(std::string& table, std::string& why)>;

// Checks configFile (the program path with the extension "cfg"), its "cfg2" and the
// catalogue file of its "Project" in the same folder; with targets also the recipients.
ConfigCheckReport ConfigCheck(IFsBackend& files, const std::string& configFile,
                              const ConfigCheckTargetTable& targets = {});

// The check of a profile file's content alone, for the configuration file (redundancy false)
// or the redundancy file: the findings, each beginning with fileName.
std::vector<ConfigFinding> ConfigCheckProfileText(const std::string& content,
                                                  const std::string& fileName, bool redundancy);
// The check of a catalogue file's content alone.
std::vector<ConfigFinding> ConfigCheckCatalogueText(const std::string& content,
                                                    const std::string& fileName);
// The recipients a catalogue file's records name that Tavrix's table does not: one finding
// each, on the line of the first record that names it, with the number of records. A name is
// known as the table gives it ("Meier.1") and without its shift number ("Meier").
std::vector<ConfigFinding> ConfigCheckCatalogueRecipients(const std::string& content,
                                                          const std::string& fileName,
                                                          const std::string& table);

// What "morlec --check" prints for the program file at programPath: out, the unreadable files
// and the findings one a line in UTF-8 for standard output; err, the note that the recipients
// were not checked (when so) and the summary for standard error; status, the exit code.
struct ConfigCheckOutput {
    std::string out;
    std::string err;
    int status = 0;
};
ConfigCheckOutput ConfigCheckProgram(IFsBackend& files, const std::string& programPath,
                                     const ConfigCheckTargetTable& targets = {});

// The report's lines as the station says them after it took up a changed file, each as
// "Morlec: Check: <line>", whatever the diagnostics switch says.
void WriteCheckFindings(IDiagnostics& diagnostics, const ConfigCheckReport& report);
