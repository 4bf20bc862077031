#include "tests/gui/atspibus.h"

#include <string>

#include <QByteArray>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Where Debian and other distributions put the AT-SPI launcher and registry.
const char* const kLibexecFolders[] = {"/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/at-spi2",
                                       "/usr/local/libexec"};

bool HasLibexec(const char* name) {
    for (const char* folder : kLibexecFolders) {
        if (QFileInfo(QLatin1String(folder) + u'/' + QLatin1String(name)).isExecutable())
            return true;
    }
    return false;
}

QString MissingTools() {
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        missing << QStringLiteral("dbus-daemon (Debian package dbus-daemon)");
    if (!HasLibexec("at-spi-bus-launcher") || !HasLibexec("at-spi2-registryd"))
        missing << QStringLiteral(
            "at-spi-bus-launcher and at-spi2-registryd (Debian package "
            "at-spi2-core)");
    if (missing.isEmpty()) return QString();
    return QStringLiteral("the AT-SPI test needs %1").arg(missing.join(QStringLiteral(", ")));
}

}  // namespace

QString AccessibilityWalker() {
    return QString::fromStdString(BuiltProgram(MORLEC_ATSPI_WALK));
}

void StartAccessibilityBus(AccessibilityBus& bus) {
    bus.why = MissingTools();
    if (!bus.why.isEmpty()) return;
    ChildOptions quiet;
    quiet.stderrPath = "/dev/null";
    const std::string daemon =
        QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).toStdString();
    if (!bus.session.Start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"},
                           quiet) ||
        !bus.session.WaitForOutput("\n")) {
        bus.why = QStringLiteral("dbus-daemon did not start a session bus");
        return;
    }
    std::string address = bus.session.Output();
    address.erase(address.find('\n'));
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address));
    // Qt looks for the accessibility bus when it starts and does not start it itself; the
    // walker's question starts the launcher, and its answer says the bus serves.
    std::string answer;
    if (RunProgram(AccessibilityWalker().toStdString(), {"--bus"}, &answer, quiet) != 0 ||
        answer.empty()) {
        bus.why = QStringLiteral("the AT-SPI launcher did not start an accessibility bus");
        return;
    }
    // Served without a screen reader having switched accessibility on for the session.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}
