#include "station/startrequest.h"

#include "lib/utils/utils.h"

StartRequest StartRequestOf(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help") return StartRequest::kHelp;
        if (arg == "--version") return StartRequest::kVersion;
        if (arg == "--check") return StartRequest::kCheck;
        if (arg == "--status") {
            for (const std::string& other : args) {
                if (other == "--json") return StartRequest::kStatusJson;
            }
            return StartRequest::kStatus;
        }
    }
    return StartRequest::kRun;
}

std::string StartHelpText(const std::string& programPath) {
    const std::string title = UtilsGetFileTitle(programPath);
    return "Usage: morlec [-HIDE] [-DEBUG]\n"
           "       morlec --check\n"
           "       morlec --status [--json]\n"
           "       morlec --help | --version\n"
           "\n"
           "Couples the alarms of a running WinCC project to the Tavrix paging server.\n"
           "\n"
           "  -HIDE      start without a visible window (also /HIDE, in any letter case)\n"
           "  -DEBUG     start with diagnostics on and open the diagnostics window\n"
           "  --check    check the settings, the partner file and the project's catalogue\n"
           "             without starting: one finding a line (unknown sections and keys,\n"
           "             values the settings do not take, catalogue lines that are no\n"
           "             record); exit 0 clean, 1 with findings, 2 when a file cannot be\n"
           "             read. A missing file is no finding: its defaults count.\n"
           "  --status   print the state of the instance running this folder's project as\n"
           "             a monitoring plugin's line; exit 0 OK, 1 WARNING, 2 CRITICAL,\n"
           "             3 UNKNOWN (no instance answers)\n"
           "  --json     with --status: print the state as one JSON object instead\n"
           "  --help     print this text and end\n"
           "  --version  print the version and end\n"
           "Every other word on the command line is ignored.\n"
           "\n"
           "The window's menu (and the tray's) opens \"Rufprotokoll...\", the page log: every\n"
           "alarm event and what became of it, newest first, with filters (time, message\n"
           "number or text, \"nur Probleme\"), a message's story and an export as CSV.\n"
           "\n"
           "Program folder: " +
           UtilsGetDirectory(programPath) +
           "\n"
           "  holds " +
           title + ".cfg (settings), " + title +
           ".cfg2 (partner folder) and the catalogues <project>.MLX.\n"
           "  The installed program keeps them in $XDG_CONFIG_HOME/morlec (~/.config/morlec),\n"
           "  a copy of the program in any other folder beside itself.\n";
}

std::string StartVersionText() {
    return std::string("morlec ") + MORLEC_VERSION + "\n";
}
