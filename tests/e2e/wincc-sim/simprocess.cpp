/*
 * Runs wincc-sim as a child process in two ways: SimProcess keeps a server that counts as started
 * once it has printed READY, and RunSim carries one command through to its end. Both launch
 * through Spawn, which hands back the process and the read end of its standard output. Kill and
 * Terminate reap the server and set m_pid to -1, after which further calls have nothing to act on.
 */
#include "tests/e2e/wincc-sim/simprocess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, int* stdoutFd) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const std::string program = SimProgram();
    // The pointers lead into program and args, which both live until posix_spawn has returned.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Leaves the child as the only writer, so that its exit shows as the end of the output.
    close(pipeFds[1]);
    *stdoutFd = pipeFds[0];
    return pid;
}

}  // namespace

std::string SimProgram() {
    const char* bin = std::getenv("MORLEC_BIN_DIR");
    return std::string(bin ? bin : ".") + "/wincc-sim";
}

SimProcess::~SimProcess() {
    if (m_pid > 0) Kill();
}

bool SimProcess::Start(const std::vector<std::string>& serveArgs, int timeoutMs) {
    std::vector<std::string> args{"serve"};
    args.insert(args.end(), serveArgs.begin(), serveArgs.end());
    m_pid = Spawn(args, &m_stdout);
    if (m_pid < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string seen;
    while (seen.find("READY\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{m_stdout, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the check of the time left
        // decides whether to give up.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(m_stdout, buffer, sizeof(buffer));
        if (n <= 0) return false;  // ended before it was ready
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void SimProcess::Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    // Blocks until the process is gone and reaped, so a caller can start another one right after.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    close(m_stdout);
}

// Returns the raw wait status and not the exit code as RunSim does: 0 for an exit with code 0, but
// 256 on Linux for code 1 and 15 when SIGTERM itself ended the process. Without a process it is
// -1.
int SimProcess::Terminate() {
    if (m_pid <= 0) return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    close(m_stdout);
    return status;
}

int RunSim(const std::vector<std::string>& args, std::string* output) {
    int fd = -1;
    const pid_t pid = Spawn(args, &fd);
    if (pid < 0) return -1;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    // Comes after the output has been read to its end, since a child blocked on a full pipe would
    // never exit.
    waitpid(pid, &status, 0);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
