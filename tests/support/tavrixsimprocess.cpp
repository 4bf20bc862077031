#include "tests/e2e/tavrix-sim/simprocess.h"

bool SimProcess::Start(const std::vector<std::string>& args) {
    std::vector<std::string> full{"serve"};
    full.insert(full.end(), args.begin(), args.end());
    return ChildProcess::Start("tavrix-sim", full) && WaitForReady();
}

int RunSim(const std::vector<std::string>& args, std::string* output) {
    return RunProgram("tavrix-sim", args, output, {.mergeStderr = true});
}
