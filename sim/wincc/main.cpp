// wincc-sim: one simulated SCADA runtime station, and the control commands that drive it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ipc/runtimedir.h"
#include "sim/common/wholenumber.h"
#include "sim/wincc/control.h"
#include "sim/wincc/controlclient.h"
#include "sim/wincc/engine.h"
#include "sim/wincc/server.h"

namespace {

// Runs the station until SIGINT or SIGTERM. Returns 2 for arguments it cannot accept, 1 when a
// file or the endpoint fails, and 0 after an orderly stop.
int Serve(const std::vector<std::string>& args) {
    std::string project, as, journal, versionText;
    bool run = false, hasVersionText = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option given last without its value matches none of the value branches and ends up
        // reported as unexpected. A repeated option keeps its last value.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--project" && hasValue)
            project = args[++i];
        else if (arg == "--as" && hasValue)
            as = args[++i];
        else if (arg == "--journal" && hasValue)
            journal = args[++i];
        else if (arg == "--version-text" && hasValue) {
            versionText = args[++i];
            // Remembered apart from the text, so that an explicitly empty version text still
            // reaches the engine and is not taken for a missing option.
            hasVersionText = true;
        } else if (arg == "--run")
            run = true;
        else {
            std::cerr << "wincc-sim serve: unexpected argument \"" << arg << "\"\n"
                      << wsim::Usage();
            return 2;
        }
    }
    if (run && project.empty()) {
        std::cerr << "wincc-sim serve: --run needs --project FILE\n";
        return 2;
    }
    wsim::Engine engine;
    std::string error;
    if (hasVersionText && !engine.SetVersionText(versionText, &error)) {
        std::cerr << "wincc-sim: --version-text: " << error << '\n';
        return 2;
    }
    // A journal that cannot be written would lose every line: refuse to start instead.
    if (!journal.empty() &&
        !engine.SetJournalFile(std::filesystem::absolute(journal).string(), &error)) {
        std::cerr << "wincc-sim: " << error << '\n';
        return 1;
    }
    if (!project.empty()) {
        wsim::SimProject model;
        if (!wsim::LoadProjectFile(project, &model, &error)) {
            std::cerr << "wincc-sim: " << error << '\n';
            return 1;
        }
        // The name given with --as is used exactly as typed, since it may be a Windows or network
        // path that means nothing on this machine. Without it, clients see the absolute path of
        // the project file.
        const std::string path = as.empty() ? std::filesystem::absolute(project).string() : as;
        if (run)
            engine.Run(model, path);
        else
            engine.SetProject(model, path);
    }

    // The signals are taken by sigwait below, so every thread started from here blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a client that has gone away then fails with an error instead of ending the whole
    // station.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string endpoint = IpcEndpointPath("wincc-sim", &error);
    wsim::Server server(engine);
    // An empty endpoint means no path could be had; the server is then not started, and error
    // still holds the reason.
    if (endpoint.empty() || !server.Start(endpoint, &error)) {
        std::cerr << "wincc-sim: cannot listen: " << error << '\n';
        return 1;
    }
    // Printed only once the server has started, and flushed by endl, so a script reading this
    // through a pipe can wait for the line before it connects.
    std::cout << "READY" << std::endl;
    int signal = 0;
    // The main thread sleeps here while the server works. A signal that came after the mask was
    // set stays pending, so it is taken here and not lost.
    sigwait(&signals, &signal);
    server.Stop();
    return 0;
}

// Sends one control command and returns its code as the exit status. The output goes to standard
// output on success and to standard error otherwise, so a failure text never mixes with piped
// results.
int Control(const std::vector<std::string>& args) {
    std::string output;
    const int code = wsim::SendControl(args, &output);
    (code == 0 ? std::cout : std::cerr) << output << std::flush;
    return code;
}

int Generate(const std::vector<std::string>& args) {
    uint64_t count = 0;
    // A million messages make a file of about 140 MB, well within what the station reads.
    if (args.size() != 2 ||
        SimParseUnsigned(args[0], 1000000, &count, SimBase::kDecimal) != SimNumber::kOk) {
        std::cerr << "usage: wincc-sim generate N FILE (N up to 1000000)\n";
        return 2;
    }
    std::string error;
    // The parse limit of 1000000 fits in 32 bits, so the cast loses nothing.
    if (!wsim::WriteProjectFile(args[1], wsim::GenerateProject(static_cast<uint32_t>(count)),
                                &error)) {
        std::cerr << "wincc-sim: " << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << wsim::Usage();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << wsim::Usage();
        // The flush shows whether the text was really written: a full disk behind a redirect gives
        // exit status 1.
        return std::cout.flush() ? 0 : 1;
    }
    if (args[0] == "--version") {
        std::cout << "wincc-sim " << MORLEC_VERSION << '\n';
        return std::cout.flush() ? 0 : 1;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "serve") return Serve(args);
    if (command == "generate") return Generate(args);
    if (command == "ctl") {
        if (args.empty()) {
            std::cerr << wsim::Usage();
            return 2;
        }
        return Control(args);
    }
    // A control command also works without the word ctl. The name was taken off args above, so it
    // is put back in front, and Control gets the same list either way.
    if (wsim::IsControlCommand(command)) {
        args.insert(args.begin(), command);
        return Control(args);
    }
    std::cerr << "wincc-sim: unknown command \"" << command << "\"\n" << wsim::Usage();
    return 2;
}
