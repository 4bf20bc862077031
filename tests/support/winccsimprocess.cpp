#include "tests/e2e/wincc-sim/simprocess.h"

bool SimProcess::Start(const std::vector<std::string>& serveArgs, int timeoutMs) {
    std::vector<std::string> args{"serve"};
    args.insert(args.end(), serveArgs.begin(), serveArgs.end());
    return ChildProcess::Start("wincc-sim", args) &&
           WaitForReady(std::chrono::milliseconds(timeoutMs));
}

int SimProcess::Terminate() {
    if (ChildProcess::Terminate() < 0) return -1;
    return WaitStatus();
}

int RunSim(const std::vector<std::string>& args, std::string* output) {
    return RunProgram("wincc-sim", args, output);
}
