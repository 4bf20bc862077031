#pragma once

// The application start: one instance per project, the command line, COM for the process,
// then the main window and its loop until the window ends.

#include <string>
#include <vector>

#include "station/stationcontext.h"
#include "station/statusreport.h"

class CMorlecApp {
public:
    // The options of the command line.
    struct Options {
        bool hide = false;   // "HIDE": the window is never shown, the supervision runs
        bool debug = false;  // "DEBUG": diagnostics on, the diagnostics window opens
    };

    // args: the command line's words after the program's name; context: what the station's
    // parts are handed, which must outlive the application.
    CMorlecApp(std::vector<std::string> args, const StationContext& context);

    // The exit code of a start that cannot tell whether another instance runs for its
    // project (the single-instance endpoint cannot be served): it ends before the window
    // opens. Every other run ends with 0.
    static constexpr int kExitNoSingleInstanceTest = 1;

    // The whole run; the Qt application object must exist. Returns the exit code.
    int Run();

    // "morlec --status": asks the instance of this program folder's project for its state,
    // prints it on standard output as the plugin line or, with json, as the JSON object, and
    // returns the plugin's exit code (0 OK to 3 UNKNOWN). Needs no Qt application object.
    static int RunStatus(IFsBackend& files, bool json, const StatusLimits& limits);

    // Only words that begin with '-' or '/' count; the rest of such a word is compared in
    // upper case with "HIDE" and "DEBUG". Everything else is ignored.
    static Options ParseCommandLine(const std::vector<std::string>& args);

    // The configuration file: the program file's path with the extension "cfg".
    const std::string& ConfigFile() const { return m_strConfigFile; }

private:
    // The caption of the project the configuration file of this program folder names.
    static std::string CaptionOfConfig(IFsBackend& files, CTooLargeReports& tooLarge);

    std::vector<std::string> m_args;
    const StationContext m_context;
    std::string m_strConfigFile;
    bool m_bDebug = false;
};
