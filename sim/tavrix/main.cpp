/*
 * Runs the tavrix-sim program, either as the server or as a short-lived client that sends one
 * control request to a running server. Serve loads the engine, blocks the signals, starts
 * listening and then stays in Run until a signal, a client's exit command or a control request
 * stops it. Exit code 2 marks wrong usage and 1 a failed start or failed output; ctl passes on the
 * code of TavrixControl.
 */
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "sim/tavrix/control.h"
#include "sim/tavrix/controlclient.h"
#include "sim/tavrix/engine.h"
#include "sim/tavrix/server.h"

namespace {

std::string Usage() {
    return "Usage: tavrix-sim serve [--targets FILE] [--journal FILE]\n"
           "       tavrix-sim ctl COMMAND [ARGS...]\n"
           "       tavrix-sim --help | --version\n"
           "\n"
           "A paging-server simulator on the endpoint \"tavrix-sim\" of the runtime folder\n"
           "($MORLEC_RUNTIME_DIR). serve prints READY once it listens and ends on SIGINT,\n"
           "SIGTERM, [exit()] or `ctl stop`.\n"
           "\n"
           "Control commands (to the running server):\n" +
           TavrixControlHelp();
}

int Serve(const std::vector<std::string>& args) {
    std::string targets;
    std::string journal;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that comes last without a value fails this test and is reported as an unknown
        // argument. When an option is repeated, the last value wins.
        if ((args[i] == "--targets" || args[i] == "--journal") && i + 1 < args.size()) {
            (args[i] == "--targets" ? targets : journal) = args[i + 1];
            ++i;
        } else {
            std::cerr << "tavrix-sim: unknown argument " << args[i] << "\n" << Usage();
            return 2;
        }
    }
    TavrixEngine engine;
    std::string error;
    // LoadTargets is called even without --targets, since an empty name means an empty table; the
    // journal file is opened only when one was named.
    if (!engine.LoadTargets(targets, &error) ||
        (!journal.empty() && !engine.OpenJournal(journal, &error))) {
        std::cerr << "tavrix-sim: " << error << "\n";
        return 1;
    }

    // Signals are taken by one thread, before any other thread starts, so that none of
    // the connection threads is interrupted by them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // SIGUSR1 must be blocked too: its default action would end the process instead of letting
    // sigwait receive it.
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Declared after the engine, so it is destroyed first, as it holds a reference to it.
    TavrixServer server(engine);
    if (!server.Listen(&error)) {
        std::cerr << "tavrix-sim: " << error << "\n";
        return 1;
    }
    std::thread signalThread([&] {
        int received = 0;
        // SIGUSR1 only ends this thread once the server has stopped.
        while (sigwait(&signals, &received) == 0 && received != SIGUSR1) server.Stop();
    });
    // Printed only after Listen succeeded, and flushed by endl, so a script waiting for READY can
    // connect at once.
    std::cout << "READY" << std::endl;
    server.Run();
    // Run has returned, perhaps without any signal, and the thread may still sit in sigwait. It
    // uses server and signals by reference, so it has to be joined before they go out of scope.
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << Usage();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << Usage();
        // The flush brings out a write error, such as a full disk, which then becomes exit code 1.
        return std::cout.flush() ? 0 : 1;
    }
    if (args[0] == "--version") {
        std::cout << "tavrix-sim " << MORLEC_VERSION << '\n';
        return std::cout.flush() ? 0 : 1;
    }
    if (args[0] == "serve") return Serve({args.begin() + 1, args.end()});
    if (args[0] == "ctl") {
        if (args.size() < 2) {
            std::cerr << "tavrix-sim: ctl needs a command\n" << Usage();
            return 2;
        }
        std::string output;
        const int code = TavrixControl({args.begin() + 1, args.end()}, &output);
        (code == 0 ? std::cout : std::cerr) << output;
        return code;
    }
    std::cerr << "tavrix-sim: unknown command \"" << args[0] << "\"";
    // Control commands go after ctl; say so to whoever left it out.
    if (TavrixIsControlCommand(args[0]))
        std::cerr << " (did you mean: tavrix-sim ctl " << args[0] << ")";
    std::cerr << "\n" << Usage();
    return 2;
}
