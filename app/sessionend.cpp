#include "app/sessionend.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

CSessionEnd::CSessionEnd(QObject* parent) : QObject(parent) {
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
}

CSessionEnd::~CSessionEnd() {
    // The notifier goes before the pipe it watches.
    delete m_notifier;
}

void CSessionEnd::OnSignalPipe() {
    m_signals.Drain();
    emit sessionEnding();
}

void CSessionEnd::OnCommitData(QSessionManager& /*manager*/) {
    // The program has no unsaved data and never refuses the end of the session.
    emit sessionEnding();
}
