#include "platform/signals/endsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// What the handler reaches. A signal handler has no argument of its own, so this is the one
// piece of process-wide state the program keeps: the write end of the self-pipe and the hook.
// Lock-free atomics, so the handler reads them safely whenever it runs.
std::atomic<int> g_pipeWrite{-1};
std::atomic<void (*)(void*)> g_endHook{nullptr};
std::atomic<void*> g_endHookArgument{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<void (*)(void*)>::is_always_lock_free);
static_assert(std::atomic<void*>::is_always_lock_free);

void OnEndSignal(int /*signal*/) {
    const int saved = errno;
    if (auto hook = g_endHook.load()) hook(g_endHookArgument.load());
    const int pipe = g_pipeWrite.load();
    if (pipe >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up, so a lost byte loses nothing.
        [[maybe_unused]] ssize_t written = ::write(pipe, &byte, 1);
    }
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

void PlatformIgnoreStraySignals() {
    for (int signal : {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) SetHandler(signal, SIG_IGN);
}

void PlatformSetEndSignalHook(void (*hook)(void*), void* argument) {
    // The argument goes first, so a handler that sees the hook sees its argument too.
    if (hook == nullptr) g_endHook.store(nullptr);
    g_endHookArgument.store(argument);
    if (hook != nullptr) g_endHook.store(hook);
}

CPlatformEndSignals::CPlatformEndSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_read = fds[0];
    m_write = fds[1];
    g_pipeWrite.store(m_write);
    for (int signal : kEndSignals) SetHandler(signal, OnEndSignal);
}

CPlatformEndSignals::~CPlatformEndSignals() {
    if (m_read < 0) return;
    for (int signal : kEndSignals) SetHandler(signal, SIG_DFL);
    g_pipeWrite.store(-1);
    ::close(m_read);
    ::close(m_write);
}

void CPlatformEndSignals::Drain() {
    char bytes[64];
    while (::read(m_read, bytes, sizeof bytes) > 0) {
    }
}
