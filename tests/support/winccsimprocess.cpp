/*
 * Starts the simulator's serve command and waits for READY, or runs a single command to its end.
 */
#include "tests/support/winccsimprocess.h"

bool WinccSimProcess::Start(const std::vector<std::string>& serveArgs, int timeoutMs) {
    std::vector<std::string> args{"serve"};
    args.insert(args.end(), serveArgs.begin(), serveArgs.end());
    return ChildProcess::Start("wincc-sim", args) &&
           WaitForReady(std::chrono::milliseconds(timeoutMs));
}

int WinccSimProcess::Terminate() {
    // A negative result means failure and is passed on as -1; otherwise the caller gets the raw
    // status, to be decoded with WIFEXITED and the like.
    if (ChildProcess::Terminate() < 0) return -1;
    return WaitStatus();
}

int RunWinccSim(const std::vector<std::string>& args, std::string* output) {
    return RunProgram("wincc-sim", args, output);
}
