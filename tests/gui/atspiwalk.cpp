// A screen reader's view of one application, for the AT-SPI test: it asks the session bus
// for the accessibility bus, finds the application of the given process among those the
// AT-SPI registry knows, and walks its accessible tree as an assistive technology does,
// over D-Bus. Each object is one line on standard output:
//
//   <depth> TAB <role name> TAB <states> TAB <name>
//
// states holds F (focusable), S (showing), E (sensitive) and f (focused). Tables and lists
// are listed without their cells and items. Exit status 0 when the tree was walked, 2 when
// the application did not show up on the bus within the deadline, 1 for any other failure.
//
//   atspi_walk --bus     prints the accessibility bus's address, starting its launcher
//   atspi_walk <pid>     walks the tree of that process

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QTextStream>

#include "tests/support/pollutil.h"

namespace {

// An accessible object: the bus name of its application and its path.
struct Ref {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Ref& ref) {
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Ref& ref) {
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(Ref)

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";

// The AT-SPI states the lines show, by their numbers in the state set.
constexpr int kStateFocusable = 11;
constexpr int kStateFocused = 12;
constexpr int kStateSensitive = 24;
constexpr int kStateShowing = 25;

// Objects below this depth, or beyond this many, are not walked: a guard against a cycle.
constexpr int kMaxDepth = 20;
constexpr int kMaxObjects = 5000;

QDBusMessage Call(const QDBusConnection& bus, const Ref& ref, const char* interface,
                  const char* method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        ref.service, ref.path.path(), QLatin1String(interface), QLatin1String(method));
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

QList<Ref> Children(const QDBusConnection& bus, const Ref& ref) {
    const QDBusReply<QList<Ref>> reply = Call(bus, ref, kAccessible, "GetChildren");
    return reply.isValid() ? reply.value() : QList<Ref>();
}

QString Name(const QDBusConnection& bus, const Ref& ref) {
    const QDBusReply<QDBusVariant> reply =
        Call(bus, ref, "org.freedesktop.DBus.Properties", "Get",
             {QLatin1String(kAccessible), QStringLiteral("Name")});
    return reply.isValid() ? reply.value().variant().toString() : QString();
}

QString States(const QDBusConnection& bus, const Ref& ref) {
    const QDBusReply<QList<uint>> reply = Call(bus, ref, kAccessible, "GetState");
    const QList<uint> words = reply.isValid() ? reply.value() : QList<uint>();
    const auto has = [&](int state) {
        const int word = state / 32;
        return word < words.size() && (words[word] >> (state % 32)) & 1u;
    };
    QString states;
    if (has(kStateFocusable)) states += u'F';
    if (has(kStateShowing)) states += u'S';
    if (has(kStateSensitive)) states += u'E';
    if (has(kStateFocused)) states += u'f';
    return states.isEmpty() ? QStringLiteral("-") : states;
}

QString OneLine(QString text) {
    return text.replace(u'\t', u' ').replace(u'\n', u' ');
}

void Walk(const QDBusConnection& bus, const Ref& ref, int depth, int& count, QTextStream& out) {
    if (depth > kMaxDepth || ++count > kMaxObjects) return;
    const QDBusReply<QString> role = Call(bus, ref, kAccessible, "GetRoleName");
    const QString roleName = role.isValid() ? role.value() : QStringLiteral("?");
    out << depth << '\t' << OneLine(roleName) << '\t' << States(bus, ref) << '\t'
        << OneLine(Name(bus, ref)) << '\n';
    // A list's rows are data, not controls; a table of many messages would take long.
    if (roleName == QLatin1String("table") || roleName == QLatin1String("tree table") ||
        roleName == QLatin1String("list") || roleName == QLatin1String("tree"))
        return;
    for (const Ref& child : Children(bus, ref)) Walk(bus, child, depth + 1, count, out);
}

QString A11yBusAddress() {
    // The call starts the bus's launcher where it is not running yet.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    return reply.isValid() ? reply.value() : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication walker(argc, argv);
    qDBusRegisterMetaType<Ref>();
    qDBusRegisterMetaType<QList<Ref>>();
    if (argc != 2) {
        std::fputs("usage: atspi_walk --bus | <pid>\n", stderr);
        return 1;
    }
    const QString address = A11yBusAddress();
    if (address.isEmpty()) {
        std::fputs("atspi_walk: no accessibility bus on the session bus\n", stderr);
        return 1;
    }
    QTextStream out(stdout);
    if (QLatin1String(argv[1]) == QLatin1String("--bus")) {
        out << address << '\n';
        return 0;
    }
    bool numeric = false;
    const uint pid = QString::fromLocal8Bit(argv[1]).toUInt(&numeric);
    if (!numeric) {
        std::fputs("atspi_walk: the process id is not a number\n", stderr);
        return 1;
    }
    const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        std::fputs("atspi_walk: cannot connect to the accessibility bus\n", stderr);
        return 1;
    }
    // The application registers itself with the registry once its windows exist.
    Ref application{};
    const Ref registry{QStringLiteral("org.a11y.atspi.Registry"),
                       QDBusObjectPath(QLatin1String(kRootPath))};
    const bool found = PollUntil(
        [&] {
            for (const Ref& candidate : Children(bus, registry)) {
                const QDBusReply<uint> owner = bus.interface()->servicePid(candidate.service);
                if (owner.isValid() && owner.value() == pid) {
                    application = candidate;
                    return true;
                }
            }
            return false;
        },
        kTestDeadline, std::chrono::milliseconds(50));
    if (!found) {
        std::fputs("atspi_walk: the application is not registered on the accessibility bus\n",
                   stderr);
        return 2;
    }
    int count = 0;
    Walk(bus, application, 0, count, out);
    return 0;
}
