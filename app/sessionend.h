#pragma once

// The end of the desktop session as the program sees it: the session manager's request to
// commit data before a logoff or shutdown, and the signals SIGTERM, SIGINT and SIGHUP (the
// terminal or the session went away) by which the system and the operator end a process.
// Each reaches the program as one Qt signal on the window thread.

#include <QObject>

class QSessionManager;
class QSocketNotifier;

class CSessionEnd : public QObject {
    Q_OBJECT

public:
    // Ignores the signals that must never end the program: SIGPIPE (a write to a closed
    // pipe or socket, standard error included, fails with EPIPE instead), and SIGUSR1,
    // SIGUSR2 and SIGALRM, which the program does not use. Called first thing in main.
    static void IgnoreStraySignals();
    // An async-signal-safe function that the handler of the ending signals calls first, so
    // that the window's thread, should a call to a hung peer hold it, comes free for the
    // end. Set in main, before any object exists.
    static void SetEndSignalHook(void (*hook)());

    // Takes over SIGTERM, SIGINT and SIGHUP for the process; only one object may exist at a
    // time.
    explicit CSessionEnd(QObject* parent = nullptr);
    // Gives the three signals their default handling back.
    ~CSessionEnd() override;

    CSessionEnd(const CSessionEnd&) = delete;
    CSessionEnd& operator=(const CSessionEnd&) = delete;

signals:
    // The session ends or the process was asked to end.
    void sessionEnding();

private:
    void OnSignalPipe();
    void OnCommitData(QSessionManager& manager);

    QSocketNotifier* m_notifier = nullptr;
};
