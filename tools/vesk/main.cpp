// vesk: the trace viewer. It serves the endpoint "Vesk" in the runtime folder, takes the
// messages of the trace link and prints every line with a time stamp.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/trace/viewerserver.h"
#include "tools/vesk/journaloutput.h"
#include "tools/vesk/lineoutput.h"

namespace {

constexpr const char* kEndpointName = "Vesk";

constexpr const char* kUsage =
    "Usage: vesk [--output FILE] [--journal] [--quiet] [--no-copydata] [--runtime-dir DIR]\n"
    "       vesk --help | --version\n"
    "\n"
    "Trace viewer: serves the endpoint \"Vesk\" in the runtime folder and prints every\n"
    "line sent to it with a time stamp (HH:MM:SS.mmm), converted to UTF-8.\n"
    "\n"
    "  --help             show this text and end\n"
    "  --version          show the version and end\n"
    "  --output FILE      also append every line to FILE\n"
    "  --journal          also send every line to the systemd journal, identifier\n"
    "                     \"morlec\", with the priority the line makes evident\n"
    "  --quiet            print the lines nowhere but to the file and the journal\n"
    "  --no-copydata      refuse texts sent as one block, so senders fall back to\n"
    "                     sending them a character at a time\n"
    "  --runtime-dir DIR  serve in DIR instead of the runtime folder\n"
    "                     ($MORLEC_RUNTIME_DIR, else $XDG_RUNTIME_DIR/morlec,\n"
    "                     else /tmp/morlec-<uid>)\n"
    "\n"
    "Prints READY once it listens; ends on SIGINT or SIGTERM.\n";

// The defaults describe a run without arguments; an empty output or runtimeDir means that the
// option was not given.
struct Options {
    bool takeCopyData = true;
    bool journal = false;
    bool quiet = false;
    std::string output;
    std::string runtimeDir;
};

// 0 to run, else the exit code (after --help or a wrong argument).
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the following argument as the value and advances i, so the loop does not read it
        // again as an option. The value is not examined: "--output --quiet" names a file
        // "--quiet". With nothing left it reports the option and the caller returns 2.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vesk: %s needs a value\n", arg.c_str());
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        } else if (arg == "--version") {
            std::printf("vesk %s\n", MORLEC_VERSION);
            return -1;
        } else if (arg == "--journal") {
            options.journal = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--output") {
            if (!value(options.output)) return 2;
        } else if (arg == "--runtime-dir") {
            if (!value(options.runtimeDir)) return 2;
        } else if (arg == "--no-copydata") {
            options.takeCopyData = false;
        } else {
            std::fprintf(stderr, "vesk: unknown argument %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // A positive result is the exit code of a wrong argument. The negative one stands for --help
    // or --version, which succeed only if their text really reached standard output; a failed
    // write, as on a full disk, ends with 1.
    if (int rc = ParseOptions(argc, argv, options); rc != 0) {
        if (rc > 0) return rc;
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    // The end signals are taken by sigwait in this thread only; every thread started later
    // inherits the blocked mask. A reader of our output that goes away must not kill us.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // Must precede IpcEndpointPath, which finds the folder through this variable, and the start of
    // the server, since setenv is not safe beside threads that read the environment. The last
    // argument lets the option override an inherited value.
    if (!options.runtimeDir.empty()) setenv("MORLEC_RUNTIME_DIR", options.runtimeDir.c_str(), 1);
    std::string error;
    std::string path = IpcEndpointPath(kEndpointName, &error);
    if (path.empty()) {
        std::fprintf(stderr, "vesk: %s\n", error.c_str());
        return 1;
    }

    // output, journal and options are captured by reference in the server's callback, so they are
    // declared before the server and outlive it.
    CLineOutput output;
    output.SetPrintLines(!options.quiet);
    CJournalOutput journal;
    // Opened before the endpoint is served, so a path that cannot be written ends the program
    // before any sender can connect.
    if (!options.output.empty() && !output.OpenFile(options.output, &error)) {
        std::fprintf(stderr, "vesk: %s\n", error.c_str());
        return 1;
    }

    // Listen refuses an endpoint that a running viewer serves, so a second vesk ends here.
    IpcListener listener;
    if (!listener.Listen(path, &error)) {
        std::fprintf(stderr, "vesk: %s\n", error.c_str());
        return 1;
    }

    // Passes a segment on to the outputs. --quiet is handled inside CLineOutput, so it silences
    // standard output while the file and the journal still get the line.
    CViewerServer server(
        listener,
        [&output, &journal, &options](const std::string& segment, bool newLine) {
            output.Write(segment, newLine);
            if (options.journal) journal.Write(segment, newLine);
        },
        options.takeCopyData);
    server.Start();
    // Written directly and not through output, so it appears even with --quiet. The flush is
    // needed because standard output is buffered when it is a pipe, and a script waiting for READY
    // would otherwise hang.
    std::fputs("READY\n", stdout);
    std::fflush(stdout);

    int received = 0;
    // Blocks the main thread for the life of the viewer. A signal that came during startup is
    // still pending, because it was blocked, and ends the wait at once.
    sigwait(&endSignals, &received);

    // The server works on the listener by reference, so it is stopped before the listener is
    // closed.
    server.Stop();
    listener.Close();
    return 0;
}
