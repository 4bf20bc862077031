// morlec: couples the alarms of a running WinCC project to the Tavrix paging server.

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>

#include "app/morlecapp.h"
#include "app/sessionend.h"
#include "app/translations.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "platform/info/infoclass.h"
#include "platform/odk/socketclient.h"
#include "platform/process/programfolder.h"
#include "platform/process/programpath.h"
#include "platform/signals/endsignals.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/trace/viewersocket.h"
#include "station/startrequest.h"

int main(int argc, char** argv) {
    // Before anything can write to a pipe or a socket: a trace line to a closed standard
    // error must not end the program.
    PlatformIgnoreStraySignals();

    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version answer on standard output and end before anything starts.
    if (const StartRequest request = StartRequestOf(args); request != StartRequest::Run) {
        const std::string text = request == StartRequest::Help
                                     ? StartHelpText(PlatformProgramPath())
                                     : StartVersionText();
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    std::string error;
    if (!PlatformMakeProgramFolder(&error)) {
        std::fprintf(stderr, "morlec: %s\n", error.c_str());
        return 1;
    }

    // Qt sees only the program's name: the words of the command line are the program's own,
    // and no option of the window system may change what the program does.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // Hiding the window or closing the diagnostics window never ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallTranslations(application);

    // The platform's implementations the core reaches only through ids and calls: the
    // Tavrix class over its socket and the info component.
    TavrixRegisterClass();
    InfoRegisterClass();

    // The pieces of the platform the station's parts are handed: the system's clock and
    // files, the client of the SCADA runtime behind every client call and the trace link
    // over the runtime folder's endpoints.
    CSystemClock clock;
    CPosixFs files;
    OdkSocketClient scada;
    CViewerSocketLink viewer;
    const StationContext context{clock, files, scada, viewer};
    // SIGTERM and its kin free a window thread that a call to a hung runtime holds.
    PlatformSetEndSignalHook(&OdkSocketClient::AbandonCallsOf, &scada);

    CMorlecApp app(args, context);
    const int result = app.Run();
    PlatformSetEndSignalHook(nullptr, nullptr);
    return result;
}
