#include "app/morlecapp.h"

#include <cstdio>
#include <optional>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QObject>

#include "app/morlecdlg.h"
#include "app/sessionend.h"
#include "app/singleinstance.h"
#include "config/settings.h"
#include "lib/utils/utils.h"
#include "platform/com/com.h"
#include "platform/info/infoclass.h"
#include "platform/process/programpath.h"
#include "platform/text/latin1.h"
#include "station/caption.h"
#include "station/stationstatus.h"
#include "station/statusboard.h"

namespace {

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

CMorlecApp::CMorlecApp(std::vector<std::string> args, const StationContext& context)
    : m_args(std::move(args)), m_context(context) {}

CMorlecApp::Options CMorlecApp::ParseCommandLine(const std::vector<std::string>& args) {
    Options options;
    for (const std::string& arg : args) {
        if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
        const std::string option = UpperAscii(arg.substr(1));
        if (option == "HIDE") options.hide = true;
        if (option == "DEBUG") options.debug = true;
    }
    return options;
}

std::string CMorlecApp::CaptionOfConfig(IFsBackend& files, CTooLargeReports& tooLarge) {
    return MakeCaption(CMorlecSettings::ReadProject(
        files, UtilsChangeExtension(PlatformProgramPath(), "cfg"), tooLarge));
}

int CMorlecApp::RunStatus(IFsBackend& files, bool json, const StatusLimits& limits) {
    CTooLargeReports tooLarge;
    const std::string caption = CaptionOfConfig(files, tooLarge);
    std::string answer;
    StatusNoAnswer why = StatusNoAnswer::kNotRunning;
    StatusReport report;
    if (!CSingleInstance::AskStatus(caption, answer, why)) {
        report = StatusReportWithout(caption, why);
    } else if (const std::optional<StationStatus> status = StationStatusDecode(answer)) {
        report = StatusReportOf(*status, limits);
    } else {
        report = StatusReportWithout(caption, StatusNoAnswer::kUnreadable);
    }
    // The program's texts are Latin-1; a terminal and a monitoring agent read UTF-8.
    const std::string text = TextLatin1ToUtf8(json ? report.json : report.line);
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kStatusUnknown;
    return report.exitCode;
}

int CMorlecApp::Run() {
    m_strConfigFile = UtilsChangeExtension(PlatformProgramPath(), "cfg");
    const std::string caption = CaptionOfConfig(m_context.files, *m_context.tooLarge);

    // The station publishes its state here at every tick; the endpoint answers status
    // requests from it. It outlives both.
    CStationStatusBoard statusBoard(m_context.clock);
    // The single-instance test comes before the command line is read, so a second start
    // with any option only brings the running window to the front.
    CSingleInstance instance;
    instance.AnswerStatusFrom(statusBoard);
    std::string error;
    switch (instance.ClaimOrShow(caption, &error)) {
        case CSingleInstance::Claim::kSecond:
            return 0;
        case CSingleInstance::Claim::kUnavailable:
            // Without the test a second start would run beside this one and page every alarm
            // twice: the program does not start, as when its program folder cannot be made.
            std::fprintf(stderr,
                         "morlec: cannot start: the single-instance test for \"%s\" is not "
                         "possible: %s\n",
                         caption.c_str(), error.c_str());
            return kExitNoSingleInstanceTest;
        case CSingleInstance::Claim::kFirst:
            break;
    }

    const Options options = ParseCommandLine(m_args);
    m_bDebug = options.debug;

    // The main thread, and with it the window, the Tavrix calls and the event sink, lives in
    // the multithreaded apartment. A failure shows in the later calls.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        CMorlecDlg dialog(m_context, m_bDebug);
        QApplication::setWindowIcon(dialog.windowIcon());
        CSessionEnd sessionEnd;
        QObject::connect(&instance, &CSingleInstance::showRequested, &dialog,
                         &CMorlecDlg::ShowFromOtherStart);
        // When the project changes at run time, the endpoint moves with the caption.
        dialog.Station().SetProjectClaim(&instance);
        dialog.Station().SetStatusBoard(&statusBoard);
        // A modal window still open would hold the end until the operator closed it; it is
        // cancelled, so nothing of it is taken over.
        const auto closeModalWindows = [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* open = qobject_cast<QDialog*>(modal)) {
                    open->reject();
                } else {
                    modal->close();
                }
                if (QApplication::activeModalWidget() == modal) break;
            }
        };
        // SIGTERM and its kin: the end of "Morlec beenden", Tavrix ended only when the
        // settings say so.
        QObject::connect(&sessionEnd, &CSessionEnd::endRequested, &dialog,
                         [&dialog, closeModalWindows] {
                             dialog.Station().OnEndRequest();
                             closeModalWindows();
                         });
        // A logoff or shutdown: "[exit()]" to Tavrix whatever the settings say, then the end.
        QObject::connect(&sessionEnd, &CSessionEnd::sessionEnding, &dialog,
                         [&dialog, closeModalWindows] {
                             dialog.Station().OnSessionEnd();
                             closeModalWindows();
                         });

        dialog.Open();
        if (!options.hide) dialog.show();
        dialog.RunLoop();

        // The window's destruction: every connection is closed in its order.
        dialog.Station().Close();
        InfoCloseWindows();
    }
    CoUninitialize();
    return 0;
}
