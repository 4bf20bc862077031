#pragma once

// tavrix-sim as a child process of a test, in the test's own runtime folder.

#include <string>
#include <vector>

#include "tests/support/childprocess.h"

class TavrixSimProcess : public ChildProcess {
public:
    // A simulator still running at the end is terminated, as a test's own stop would do.
    ~TavrixSimProcess() { Terminate(); }
    // Starts `tavrix-sim serve ARGS` and waits for its READY line.
    bool Start(const std::vector<std::string>& args);
};

// Runs `tavrix-sim ARGS` to its end; its exit code, with stdout and stderr in *output.
int RunTavrixSim(const std::vector<std::string>& args, std::string* output);
