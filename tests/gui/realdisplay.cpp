/*
 * Starts an Xvfb server with openbox on it and points Qt at that display through the environment,
 * for tests that need real windows. StartDisplay stops at the first step that fails and leaves the
 * reason in why, which stays empty when the display is ready. It has to run before the Qt
 * application is created, since Qt reads the variables when it connects.
 */
#include "tests/gui/realdisplay.h"

#include <chrono>
#include <string>

#include <QByteArray>
#include <QStandardPaths>
#include <QStringList>

#include "tests/support/pollutil.h"

namespace {

QString MissingTools() {
    QStringList missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) missing << tool;
    }
    if (missing.isEmpty()) return QString();
    return QStringLiteral(
               "the real-window tests need %1 (Debian packages xvfb, openbox, xdotool, x11-utils)")
        .arg(missing.join(QStringLiteral(", ")));
}

}  // namespace

void StartDisplay(RealDisplay& display) {
    display.why = MissingTools();
    if (!display.why.isEmpty()) return;
    ChildOptions quiet;
    quiet.stderrPath = "/dev/null";
    const std::string server = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toStdString();
    if (!display.server.Start(
            server,
            {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1000x24"},
            quiet) ||
        !display.server.WaitForOutput("\n")) {
        display.why = QStringLiteral("Xvfb did not start");
        return;
    }
    // With -displayfd 1 the server picks a free display and writes its number to standard output
    // once it is ready: "5" and a line break become ":5".
    std::string number = display.server.Output();
    number.erase(number.find('\n'));
    qputenv("DISPLAY", QByteArray::fromStdString(":" + number));
    qputenv("QT_QPA_PLATFORM", "xcb");
    const std::string manager =
        QStandardPaths::findExecutable(QStringLiteral("openbox")).toStdString();
    if (!display.manager.Start(manager, {"--sm-disable"}, quiet)) {
        display.why = QStringLiteral("openbox did not start");
        return;
    }
    // The window manager serves once the root window names its check window; Qt reads
    // what the manager supports when it connects, so it must not connect before.
    const std::string xprop = QStandardPaths::findExecutable(QStringLiteral("xprop")).toStdString();
    bool probed = true;
    const bool managed = PollUntil(
        [&] {
            // A new process for each try, as xprop answers once and ends.
            ChildProcess probe;
            // Without xprop there is nothing to wait for: the wait ends at once.
            probed = probe.Start(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"}, quiet);
            if (!probed) return true;
            probe.WaitToEnd();
            return probe.Output().find("window id") != std::string::npos;
        },
        kTestDeadline, std::chrono::milliseconds(50));
    // managed is also true when xprop could not be started; probed tells the two cases apart.
    if (managed && probed) return;
    display.why = QStringLiteral("openbox did not take over the display");
}
