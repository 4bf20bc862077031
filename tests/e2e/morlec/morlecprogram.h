#pragma once

// morlec in a program folder of its own: a copy of the build's program in a temporary
// folder, so that its configuration file (the program's path with the extension "cfg"), its
// redundancy file and its catalogue files are the test's, and the process running it. It
// runs on the offscreen window platform unless the test's environment names another, and
// mirrors at test speed (UseTestSpeedMirroring).
// The process is killed and reaped when the object ends, before its folder goes.

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/childprocess.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

// The configuration of a shift: the project, every message forwarded, acknowledgements and
// gone events passed on by call id, recipients' acknowledgements fed back, recipient
// "Schulz" by default. Lines of section "Settings", with its header.
std::vector<std::string> ShiftSettings(const std::string& project);
// The catalogue file of the example plant's messages 1001 to 1005, in Latin-1 with CR LF,
// every message selected, message 1002 with its own recipient "Meier.1"; and the probe
// message kProbeMessage.
std::string PlantCatalogue();

// For a program run outside ctest (a benchmark): points MORLEC_BIN_DIR and MORLEC_SOURCE_DIR
// at the build tree the running program belongs to and its sources, the window platform at
// offscreen and the mirroring at the program's own interval, each unless the environment
// names it already.
void UseTheBuildOfThisProgram();

// The partner mirroring's interval of a program a test starts, in milliseconds: a pass every
// half second instead of every 30 seconds, so a test waits for a pass no longer than for
// any other step.
inline constexpr const char* kTestMirrorInterval = "500";
// Hands kTestMirrorInterval to the programs this process starts (MORLEC_MIRROR_INTERVAL_MS),
// unless the environment names an interval already: a run that wants the program's own
// timing sets it to 30000.
void UseTestSpeedMirroring();

class MorlecProgram {
public:
    explicit MorlecProgram(const std::string& prefix = "morlec-e2e-program");
    MorlecProgram(const MorlecProgram&) = delete;
    MorlecProgram& operator=(const MorlecProgram&) = delete;

    // The folder was made and the program put into it.
    bool Valid() const { return m_valid; }
    const std::string& Folder() const { return m_folder.Path(); }
    const std::string& Program() const { return m_program; }
    std::string File(const std::string& name) const { return m_folder.Path() + "/" + name; }
    std::string ConfigFile() const { return File("morlec.cfg"); }

    // Writes a file of the folder byte for byte; false when it could not be written.
    bool WriteFile(const std::string& name, const std::string& bytes) const;
    // The configuration file from its lines, each ended by CR LF.
    bool WriteConfig(const std::vector<std::string>& lines) const;
    // The catalogue file of a project title ("Klaeranlage" for kPlantProject).
    bool WriteCatalogue(const std::string& title) const;
    std::string ReadFile(const std::string& name) const;
    // The names in the folder.
    std::set<std::string> Entries() const;

    // Starts the program with the arguments; its standard error goes to a file of its own.
    bool Start(const std::vector<std::string>& args);
    // The same with standard error going to that path (a FIFO, say) instead.
    bool Start(const std::vector<std::string>& args, const std::string& stderrPath);
    ChildProcess& Process() { return m_process; }
    // Another start of the same program file, waited for: its exit code, -1 when it did not
    // end by the deadline (it is killed then).
    int RunAnother(const std::vector<std::string>& args,
                   std::chrono::milliseconds deadline = kTestDeadline);
    // What the program wrote to standard error.
    std::string Errors() const;
    // What the last of RunAnother's starts wrote there, and on standard output.
    std::string AnotherErrors() const;
    const std::string& AnotherOutput() const { return m_anotherOutput; }

private:
    TempFolder m_folder;
    TempFolder m_logs{"morlec-e2e-logs"};
    std::string m_program;
    bool m_valid = false;
    std::string m_anotherOutput;
    // Declared last, so it ends before the folders go.
    ChildProcess m_process;
};
