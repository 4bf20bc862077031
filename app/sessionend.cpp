#include "app/sessionend.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

namespace {

// The signal handler only writes a byte into this pipe; the window thread reads it through
// a socket notifier and does the real work there.
int g_pipe[2] = {-1, -1};

// Set once in main before any handler is installed; only read afterwards.
void (*g_endHook)() = nullptr;

void OnEndSignal(int /*signal*/) {
    const int saved = errno;
    if (g_endHook != nullptr) g_endHook();
    const char byte = 1;
    // A full pipe already holds a wake-up, so a lost byte loses nothing.
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void SetHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// The signals by which the process is asked to end.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

void CSessionEnd::IgnoreStraySignals() {
    for (int signal : {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) SetHandler(signal, SIG_IGN);
}

void CSessionEnd::SetEndSignalHook(void (*hook)()) {
    g_endHook = hook;
}

CSessionEnd::CSessionEnd(QObject* parent) : QObject(parent) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CSessionEnd::OnSignalPipe);
        for (int signal : kEndSignals) SetHandler(signal, OnEndSignal);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &CSessionEnd::OnCommitData,
                Qt::DirectConnection);
    }
}

CSessionEnd::~CSessionEnd() {
    if (g_pipe[0] < 0) return;
    for (int signal : kEndSignals) SetHandler(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CSessionEnd::OnSignalPipe() {
    char bytes[64];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    emit sessionEnding();
}

void CSessionEnd::OnCommitData(QSessionManager& /*manager*/) {
    // The program has no unsaved data and never refuses the end of the session.
    emit sessionEnding();
}
