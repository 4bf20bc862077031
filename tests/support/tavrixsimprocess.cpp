/*
 * Puts the serve command before a test's arguments and reports a start as successful only after
 * READY, so that a test can connect right away.
 */
#include "tests/support/tavrixsimprocess.h"

bool TavrixSimProcess::Start(const std::vector<std::string>& args) {
    std::vector<std::string> full{"serve"};
    full.insert(full.end(), args.begin(), args.end());
    return ChildProcess::Start("tavrix-sim", full) && WaitForReady();
}

int RunTavrixSim(const std::vector<std::string>& args, std::string* output) {
    return RunProgram("tavrix-sim", args, output, {.mergeStderr = true});
}
