#pragma once

// The end of the desktop session as the program sees it: the session manager's request to
// commit data before a logoff or shutdown, and the signals SIGTERM, SIGINT and SIGHUP (the
// terminal or the session went away) by which the system and the operator end a process.
// Each reaches the program as one Qt signal on the window thread.

#include <QObject>

#include "platform/signals/endsignals.h"

class QSessionManager;
class QSocketNotifier;

class CSessionEnd : public QObject {
    Q_OBJECT

public:
    // Takes over SIGTERM, SIGINT and SIGHUP for the process (platform/signals); only one
    // object may exist at a time.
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

    CPlatformEndSignals m_signals;
    QSocketNotifier* m_notifier = nullptr;
};
