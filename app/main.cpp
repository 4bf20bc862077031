// morlec: couples the alarms of a running WinCC project to the Tavrix paging server.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
#include "platform/trace/viewersender.h"
#include "platform/trace/viewersocket.h"
#include "pager/targetlist.h"
#include "station/configcheck.h"
#include "station/stationcontext.h"
#include "station/startrequest.h"

namespace {

// The longest interval the environment may set: a day.
constexpr uint32_t kMaxIntervalMs = 24u * 60u * 60u * 1000u;

// How long "morlec --check" waits for Tavrix's greeting and for its recipient table, each.
constexpr unsigned kCheckTavrixTimeoutMs = 1500;

// An interval in milliseconds from the environment, platform configuration as
// MORLEC_RUNTIME_DIR is: tests and the demo run the partner mirroring at their own speed. A
// value that is no whole number from 1 to a day is said on standard error and the default
// kept.
void TakeIntervalFromEnvironment(const char* name, uint32_t& interval) {
    const char* value = std::getenv(name);
    if (!value) return;
    const std::string text(value);
    uint64_t number = 0;
    bool valid = !text.empty() && text.size() <= 9;
    for (char c : text) {
        if (c < '0' || c > '9') valid = false;
        if (valid) number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!valid || number == 0 || number > kMaxIntervalMs) {
        std::fprintf(stderr, "morlec: %s=\"%s\" is no interval of 1 to %u ms; %u ms are used\n",
                     name, value, kMaxIntervalMs, interval);
        return;
    }
    interval = static_cast<uint32_t>(number);
}

// What the station's parts are handed: the program's defaults, with what the environment sets.
// The timer intervals the program runs with; the mirroring's may be shortened for tests.
StationTimings TimingsFromEnvironment() {
    StationTimings timings;
    TakeIntervalFromEnvironment("MORLEC_MIRROR_INTERVAL_MS", timings.mirrorInterval);
    return timings;
}

// The state of the running instance for monitoring, judged by the program's limits; the
// warning for a page that waits may come sooner for tests and the demo.
int RunStatusRequest(bool json) {
    StatusLimits limits;
    TakeIntervalFromEnvironment("MORLEC_STATUS_WAIT_WARNING_MS", limits.oldestWaitWarningMs);
    CPosixFs files;
    return CMorlecApp::RunStatus(files, json, limits);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything can write to a pipe or a socket: a trace line to a closed standard
    // error must not end the program.
    PlatformIgnoreStraySignals();

    const std::vector<std::string> args(argv + 1, argv + argc);
    // --status asks the running instance and ends with a monitoring plugin's exit code; it
    // makes no folder and starts nothing.
    if (const StartRequest status = StartRequestOf(args);
        status == StartRequest::kStatus || status == StartRequest::kStatusJson) {
        return RunStatusRequest(status == StartRequest::kStatusJson);
    }
    // --check, --help and --version answer on standard output and end before anything starts.
    if (const StartRequest request = StartRequestOf(args); request == StartRequest::kCheck) {
        // The check reads the program folder's files, changes nothing and starts no window.
        CPosixFs files;
        // Tavrix is asked for its recipients with a short deadline for its greeting and for
        // its answer each, so that a server stopped or gone holds the check three seconds at
        // most; a server not running answers at once.
        TavrixRegisterClass();
        TavrixSetTimeout(kCheckTavrixTimeoutMs);
        const ConfigCheckOutput check =
            ConfigCheckProgram(files, PlatformProgramPath(), PagerReadTargetTable);
        std::fputs(check.out.c_str(), stdout);
        std::fputs(check.err.c_str(), stderr);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? check.status : 2;
    } else if (request != StartRequest::kRun) {
        const std::string text = request == StartRequest::kHelp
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
    CViewerSocketLink viewerSocket;
    // The parts trace through a sender of its own in front of the socket link, so that no
    // thread that writes a diagnostics line waits for a viewer's look-up or answer.
    CViewerSender viewer(viewerSocket, clock);
    StationContext context{clock, files, scada, viewer, TimingsFromEnvironment()};
    context.storePath = PlatformProgramFolder().stateFolder + "/morlec.db";
    // SIGTERM and its kin free a window thread that a call to a hung runtime holds.
    PlatformSetEndSignalHook(&OdkSocketClient::AbandonCallsOf, &scada);

    CMorlecApp app(args, context);
    const int result = app.Run();
    PlatformSetEndSignalHook(nullptr, nullptr);
    return result;
}
