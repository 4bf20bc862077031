/*
 * Decides from the command line words what a start has to do, and builds the texts that the usage
 * and version requests print. StartRequestOf compares the words through IsOption and returns only
 * a decision; printing and starting are left to the caller. The functions keep no state and can be
 * called in any order.
 */
#include "station/startrequest.h"

#include <cstddef>

#include "lib/utils/utils.h"
#include "platform/text/latin1.h"

namespace {

// Whether word is option in any letter case: "-HIDE" and "/debug" count in any case, and so
// the long options do, so that "--HELP" prints the usage instead of starting a station.
bool IsOption(const std::string& word, const char* option) {
    std::size_t i = 0;
    for (; option[i] != '\0'; ++i) {
        // The word ended before the option did, so "--he" does not count as "--help"; an empty
        // word ends here too.
        if (i >= word.size()) return false;
        char c = word[i];
        // Only the word is folded, and only A to Z, so the option passed in must be written in
        // lower case or it could never match.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != option[i]) return false;
    }
    // The option has matched in full; a longer word such as "--status2" still has characters left
    // and is refused.
    return i == word.size();
}

}  // namespace

// The order of the words decides, not the order of the tests: "--check --help" gives kCheck,
// "--help --check" gives kHelp. A word that matches nothing is passed over, so an empty list ends
// in kRun.
StartRequest StartRequestOf(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (IsOption(arg, "--help") || IsOption(arg, "-h")) return StartRequest::kHelp;
        if (IsOption(arg, "--version")) return StartRequest::kVersion;
        if (IsOption(arg, "--check")) return StartRequest::kCheck;
        if (IsOption(arg, "--status")) {
            // Searches the whole list again from its start, because "--json" may also stand before
            // "--status": "--json --status" gives kStatusJson, while "--json" alone falls through
            // to kRun.
            for (const std::string& other : args) {
                if (IsOption(other, "--json")) return StartRequest::kStatusJson;
            }
            return StartRequest::kStatus;
        }
    }
    return StartRequest::kRun;
}

std::string StartHelpText(const std::string& programPath) {
    const std::string title = UtilsGetFileTitle(programPath);
    // The u-umlaut's escape closes its literal before "ber", since a hex escape takes every hex
    // digit that follows and would swallow the b and the e. Only the menu part goes through the
    // conversion; the folder and the title are joined outside it, so their bytes stay as they
    // came.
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
           "             record, recipients Tavrix does not know); exit 0 clean, 1 with\n"
           "             findings, 2 when a file cannot be read. A missing file is no\n"
           "             finding: its defaults count. Tavrix is asked for 3 s at most;\n"
           "             when it does not answer, a note says so and nothing is counted.\n"
           "  --status   print the state of the instance running this folder's project as\n"
           "             a monitoring plugin's line; exit 0 OK, 1 WARNING, 2 CRITICAL,\n"
           "             3 UNKNOWN (no instance answers)\n"
           "  --json     with --status: print the state as one JSON object instead\n"
           "  --help, -h print this text and end\n"
           "  --version  print the version and end\n"
           "Options may be written in any letter case. Every other word on the command line\n"
           "is ignored.\n"
           "\n" +
           // The menu's captions are the program's Latin-1; standard output takes UTF-8.
           TextLatin1ToUtf8(
               "The window's menu and the tray's: Rufprotokoll..., Info \xFC"
               "ber Morlec...,\nBeim Anmelden starten, Testruf senden..., Morlec beenden.\n"
               "  Rufprotokoll...   the page log: every alarm event and what became of it,\n"
               "                    newest first, with filters (time, message number or\n"
               "                    text, \"nur Probleme\"), a message's story and an\n"
               "                    export as CSV\n"
               "  Testruf senden... a test page to a recipient of Tavrix's list\n") +
           "\n"
           "Program folder: " +
           UtilsGetDirectory(programPath) +
           "\n"
           "  holds " +
           title +
           ".cfg (settings: sections [Settings], [Preselect], [Windows] and\n"
           "  [PageLog]), " +
           title +
           ".cfg2 (partner folder) and the catalogues <project>.MLX.\n"
           "  The installed program keeps them in $XDG_CONFIG_HOME/morlec (~/.config/morlec),\n"
           "  a copy of the program in any other folder beside itself. The store morlec.db\n"
           "  (the outbox of pages still to be sent, the acknowledgements kept for WinCC and\n"
           "  the page log) lies in $XDG_STATE_HOME/morlec (~/.local/state/morlec) for the\n"
           "  installed program, beside a copy.\n";
}

std::string StartVersionText() {
    // Beginning with a std::string makes each + append text; two bare literals cannot be added.
    return std::string("morlec ") + MORLEC_VERSION + "\n";
}
