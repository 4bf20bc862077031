/*
 * Launches tavrix-sim with its stdout on a pipe, in two ways that share Spawn. SimProcess keeps a
 * server running and holds its pid until the process is reaped; RunSim runs one command to its end
 * and collects what it prints.
 */
#include "tests/e2e/tavrix-sim/simprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, int* outputFd, bool mergeStderr) {
    int fds[2];
    // Close-on-exec keeps the raw pipe ends out of the child, while the copies that dup2 puts on 1
    // and 2 stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (mergeStderr) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> full{SimBinary()};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into full, which must not change before the spawn.
    for (std::string& arg : full) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept the write end, the read loop in RunSim would never see the end of the
    // output.
    close(fds[1]);
    *outputFd = fds[0];
    return pid;
}

}  // namespace

std::string SimBinary() {
    const char* bin = std::getenv("MORLEC_BIN_DIR");
    return std::string(bin ? bin : ".") + "/tavrix-sim";
}

SimProcess::~SimProcess() {
    if (m_pid > 0) Terminate();
    if (m_stdout >= 0) close(m_stdout);
}

bool SimProcess::Start(const std::vector<std::string>& args) {
    std::vector<std::string> full{"serve"};
    full.insert(full.end(), args.begin(), args.end());
    m_pid = Spawn(full, &m_stdout, false);
    if (m_pid <= 0) return false;
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // READY may arrive split over two reads, so the text is gathered. All reads share the one
    // deadline of ten seconds.
    while (seen.find("READY\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{m_stdout, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[256];
        const ssize_t n = read(m_stdout, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

int SimProcess::WaitForExit(std::chrono::milliseconds deadline) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, deadline);
    if (!ended) return -1;
    // The pid is reaped and may be reused, so the destructor must not signal it.
    m_pid = -1;
    // A signal counts as 128 plus its number: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int SimProcess::Terminate() {
    if (m_pid <= 0) return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunSim(const std::vector<std::string>& args, std::string* output) {
    int fd = -1;
    const pid_t pid = Spawn(args, &fd, true);
    if (pid <= 0) return -1;
    output->clear();
    char buffer[4096];
    ssize_t n;
    // Reading comes before waitpid, because a child blocked on a full pipe would never exit.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        output->append(buffer, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
