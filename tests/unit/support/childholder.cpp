// Starts a child through ChildProcess, as the tests start the simulators, tells its process
// id and waits until it is killed. Started as "childholder wait", it is the child and waits.

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/support/childprocess.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0) {
        for (;;) pause();
    }
    ChildProcess child;
    if (!child.Start("/proc/self/exe", {"wait"})) {
        std::fprintf(stderr, "childholder: the child could not be started\n");
        return 1;
    }
    std::printf("CHILD %d\nREADY\n", static_cast<int>(child.Pid()));
    std::fflush(stdout);
    for (;;) pause();
}
