#include "app/sessionend.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

CSessionEnd::CSessionEnd(QObject* parent)
    : CSessionEnd(QDBusConnection::systemBus(), qEnvironmentVariable("XDG_SESSION_ID"), parent) {}

CSessionEnd::CSessionEnd(const QDBusConnection& bus, const QString& sessionId, QObject* parent)
    : QObject(parent), m_bus(bus), m_sessionId(sessionId) {
    // The signal handler only writes a byte into the platform's self-pipe; the window thread
    // reads it through a socket notifier and does the real work here.
    if (m_signals.Valid()) {
        m_notifier = new QSocketNotifier(m_signals.ReadHandle(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CSessionEnd::OnSignalPipe);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &CSessionEnd::OnCommitData,
                Qt::DirectConnection);
    }
    WatchLoginManager();
}

CSessionEnd::~CSessionEnd() {
    // The notifier goes before the pipe it watches.
    delete m_notifier;
}

void CSessionEnd::WatchLoginManager() {
    // Without a system bus (a container, a test) only the session manager and the signals
    // end the program.
    if (!m_bus.isConnected()) return;
    // The sender is named, so a signal of the same name that any other client of the bus
    // sends never reaches the program.
    m_bus.connect(kLoginService, kLoginPath, kLoginManager, "PrepareForShutdown", this,
                  SLOT(OnPrepareForShutdown(bool)));
    if (!m_sessionId.isEmpty()) {
        // The slot's argument type must be known by name before the bus can deliver to it.
        qRegisterMetaType<QDBusObjectPath>();
        m_bus.connect(kLoginService, kLoginPath, kLoginManager, "SessionRemoved", this,
                      SLOT(OnSessionRemoved(QString, QDBusObjectPath)));
    }
    TakeDelayLock();
}

void CSessionEnd::TakeDelayLock() {
    // Asked without waiting, so that a slow bus never holds the start; refused (no login
    // manager, not allowed), the shutdown is only not held back.
    QDBusMessage inhibit =
        QDBusMessage::createMethodCall(kLoginService, kLoginPath, kLoginManager, "Inhibit");
    inhibit << QStringLiteral("shutdown") << QStringLiteral("Morlec")
            << QStringLiteral("Tavrix is told to end before the system goes down")
            << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                if (reply.isValid() && !m_bSessionEnded) m_delayLock = reply.value();
                call->deleteLater();
            });
}

void CSessionEnd::OnSignalPipe() {
    m_signals.Drain();
    emit endRequested();
}

void CSessionEnd::OnCommitData(QSessionManager& /*manager*/) {
    // The program has no unsaved data and never refuses the end of the session.
    EndSession();
}

void CSessionEnd::OnPrepareForShutdown(bool starting) {
    // False: a shutdown that was announced was called off, or the system woke up again.
    if (starting) EndSession();
}

void CSessionEnd::OnSessionRemoved(const QString& id, const QDBusObjectPath& /*path*/) {
    if (id == m_sessionId) EndSession();
}

void CSessionEnd::EndSession() {
    // The session manager and the login manager may both announce the same end.
    if (m_bSessionEnded) return;
    m_bSessionEnded = true;
    emit sessionEnding();
    // What the end had to tell Tavrix is said: the shutdown need wait no longer.
    m_delayLock = QDBusUnixFileDescriptor();
}
