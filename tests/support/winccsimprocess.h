#pragma once

// wincc-sim as a separate process for the end-to-end tests: started in the test's own
// runtime folder, ready once it printed READY, driven by its control commands.

#include <string>
#include <vector>

#include "tests/support/childprocess.h"

class WinccSimProcess : public ChildProcess {
public:
    // Starts `wincc-sim serve ARGS` and waits for its READY line; false after the deadline.
    bool Start(const std::vector<std::string>& serveArgs, int timeoutMs = 10000);
    // SIGTERM; the raw wait status.
    int Terminate();
};

// Runs `wincc-sim ARGS` to its end; its standard output in *output. The exit code.
int RunWinccSim(const std::vector<std::string>& args, std::string* output = nullptr);
