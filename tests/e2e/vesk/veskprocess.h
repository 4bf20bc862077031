#pragma once

// Runs build/bin/vesk as a child process for a test: its standard output is collected on
// a thread, its standard error goes to a file, and every wait has a deadline.

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VeskProcess {
public:
    // Starts vesk with the arguments; the runtime folder is the one of this process's
    // environment (MORLEC_RUNTIME_DIR).
    VeskProcess(const std::vector<std::string>& args, const std::string& stderrPath);
    ~VeskProcess();
    VeskProcess(const VeskProcess&) = delete;
    VeskProcess& operator=(const VeskProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Waits until standard output holds text; false at the deadline.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds deadline);
    std::string Output();
    // Sends the signal and waits for the end; the exit code, or -1 at the deadline or when
    // the process did not exit normally.
    int Stop(int signal, std::chrono::milliseconds deadline);
    // Waits for the process to end on its own; as Stop.
    int Wait(std::chrono::milliseconds deadline);

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_output;
};

// The path of a program of this build (MORLEC_BIN_DIR).
std::string BuiltProgram(const std::string& name);

// Polls until pred is true or the deadline passes; returns the last result of pred.
template <class Pred>
bool PollUntil(Pred pred, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
