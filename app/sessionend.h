#pragma once

// The two ways the program is asked to end from outside its window, kept apart because they
// end it differently:
// - the signals SIGTERM, SIGINT and SIGHUP (a kill, a service manager's stop, an update's
//   restart, the terminal gone away): the program ends as its command "Morlec beenden" ends
//   it, and tells Tavrix to end only when the operator's setting says so;
// - the end of the desktop session: the session manager's request to commit data before a
//   logoff or shutdown, and, on a desktop without a session manager, the login manager's
//   announcement of the system's shutdown or the removal of this program's own login
//   session. Tavrix is told to end whatever the setting says.
// Each reaches the program as a Qt signal on the window thread.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include "platform/signals/endsignals.h"

class QSessionManager;
class QSocketNotifier;

class CSessionEnd : public QObject {
    Q_OBJECT

public:
    // Takes over SIGTERM, SIGINT and SIGHUP for the process (platform/signals) and listens to
    // the login manager on the system bus; only one object may exist at a time.
    explicit CSessionEnd(QObject* parent = nullptr);
    // The same, with the login manager reached on `bus`, and `sessionId` taken for this
    // program's login session (empty: none); for tests, which run a bus of their own.
    CSessionEnd(const QDBusConnection& bus, const QString& sessionId, QObject* parent = nullptr);
    // Gives the three signals their default handling back.
    ~CSessionEnd() override;

    CSessionEnd(const CSessionEnd&) = delete;
    CSessionEnd& operator=(const CSessionEnd&) = delete;

    // The login manager's well-known name, object and interface.
    static constexpr const char* kLoginService = "org.freedesktop.login1";
    static constexpr const char* kLoginPath = "/org/freedesktop/login1";
    static constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

signals:
    // SIGTERM, SIGINT or SIGHUP: the process was asked to end.
    void endRequested();
    // The desktop session ends, or the system shuts down.
    void sessionEnding();

private slots:
    // The login manager's signals; only those sent by the login manager itself arrive.
    void OnPrepareForShutdown(bool starting);
    void OnSessionRemoved(const QString& id, const QDBusObjectPath& path);

private:
    void OnSignalPipe();
    void OnCommitData(QSessionManager& manager);
    void WatchLoginManager();
    void TakeDelayLock();
    void EndSession();

    CPlatformEndSignals m_signals;
    QSocketNotifier* m_notifier = nullptr;
    QDBusConnection m_bus;
    const QString m_sessionId;
    // The login manager holds its shutdown back while this descriptor is open, for at most
    // its own delay, so that "[exit()]" goes out before the system ends the program.
    QDBusUnixFileDescriptor m_delayLock;
    bool m_bSessionEnded = false;
};
