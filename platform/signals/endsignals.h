#pragma once

// The process's signal handling: the signals that must never end the program are ignored, and
// the signals by which the system and the operator end a process (SIGTERM, SIGINT, SIGHUP)
// are turned into a byte on a self-pipe that the window thread watches. The handler writes
// only into the pipe and calls the one hook main set, which must be async-signal-safe.

// Ignores SIGPIPE (a write to a closed pipe or socket, standard error included, fails with
// EPIPE instead), and SIGUSR1, SIGUSR2 and SIGALRM, which the program does not use. Called
// first thing in main.
void PlatformIgnoreStraySignals();

// A function that the handler of the ending signals calls first, with its argument, so that
// the window's thread, should a call to a hung peer hold it, comes free for the end. It must
// be async-signal-safe. Set in main before any handler is installed, and cleared (null)
// before what the argument points to goes.
void PlatformSetEndSignalHook(void (*hook)(void*), void* argument);

// Takes over SIGTERM, SIGINT and SIGHUP for its lifetime; only one object may exist at a time.
// Each of these signals then makes ReadHandle readable.
class CPlatformEndSignals {
public:
    CPlatformEndSignals();
    // Gives the three signals their default handling back.
    ~CPlatformEndSignals();
    CPlatformEndSignals(const CPlatformEndSignals&) = delete;
    CPlatformEndSignals& operator=(const CPlatformEndSignals&) = delete;

    // False when the pipe could not be made: the signals then keep their default handling.
    bool Valid() const { return m_read >= 0; }
    // The descriptor to watch; readable once an ending signal arrived.
    int ReadHandle() const { return m_read; }
    // Takes what the signals wrote, so the handle is quiet until the next one.
    void Drain();

private:
    int m_read = -1;
    int m_write = -1;
};
