#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// tavrix-sim as a child process of a test, in the test's own runtime folder.
class SimProcess {
public:
    ~SimProcess();
    // Starts `tavrix-sim serve ARGS` and waits for its READY line.
    bool Start(const std::vector<std::string>& args);
    // Waits for the process to end by itself; its exit code, or -1 after the deadline.
    int WaitForExit(std::chrono::milliseconds deadline);
    // SIGTERM and wait; the exit code.
    int Terminate();
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

// Path of the tavrix-sim binary of this build tree.
std::string SimBinary();

// Runs `tavrix-sim ARGS` to its end; its exit code, with stdout and stderr in *output.
int RunSim(const std::vector<std::string>& args, std::string* output);

// Polls until predicate holds or the deadline passes.
template <class Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) return false;
        struct timespec pause {
            0, 5'000'000
        };
        nanosleep(&pause, nullptr);
    }
    return true;
}
