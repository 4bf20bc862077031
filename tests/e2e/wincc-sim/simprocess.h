#pragma once

// wincc-sim as a separate process for the end-to-end tests: started in the test's own
// runtime folder, ready once it printed READY, driven by its control commands.

#include <sys/types.h>

#include <string>
#include <vector>

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts `wincc-sim serve ARGS` and waits for its READY line; false after the deadline.
    bool Start(const std::vector<std::string>& serveArgs, int timeoutMs = 10000);
    void Kill();              // SIGKILL, as a crash
    int Terminate();          // SIGTERM; the exit status
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

// The program file of wincc-sim in this build ($MORLEC_BIN_DIR/wincc-sim).
std::string SimProgram();
// Runs `wincc-sim ARGS` to its end; its standard output in *output. The exit status.
int RunSim(const std::vector<std::string>& args, std::string* output = nullptr);
