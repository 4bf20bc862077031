/*
 * Starts vesk with posix_spawn, collects its standard output on a reader thread and reaps it by
 * polling. The text is shared between that thread and the callers under m_mutex. m_pid is above 0
 * while there is a process to reap; otherwise Stop and Wait return -1 at once.
 */
#include "tests/e2e/vesk/veskprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

std::string BuiltProgram(const std::string& name) {
    const char* dir = std::getenv("MORLEC_BIN_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

VeskProcess::VeskProcess(const std::vector<std::string>& args, const std::string& stderrPath) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on standard
    // output does not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::string program = BuiltProgram("vesk");
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, which must be complete by now: a later insertion
    // could move them.
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return;
    }
    m_pid = pid;
    m_stdout = out[0];
    m_reader = std::thread([this] {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
            // The end of the output comes when the last write end closes, which is why the parent
            // gives up its own right after the spawn.
            if (n <= 0) return;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_output.append(buffer, static_cast<size_t>(n));
        }
    });
}

VeskProcess::~VeskProcess() {
    // The order matters: the kill ends the output and with it the reader, and the descriptor is
    // closed only when no thread reads from it.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_reader.joinable()) m_reader.join();
    if (m_stdout >= 0) ::close(m_stdout);
}

bool VeskProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds deadline) {
    return PollUntil([&] { return Output().find(text) != std::string::npos; }, deadline);
}

std::string VeskProcess::Output() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

int VeskProcess::Stop(int signal, std::chrono::milliseconds deadline) {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, signal);
    return Wait(deadline);
}

int VeskProcess::Wait(std::chrono::milliseconds deadline) {
    if (m_pid <= 0) return -1;
    int status = 0;
    bool ended = PollUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, deadline);
    if (!ended) return -1;
    // Once reaped, the number may belong to another process, so the destructor must not signal it.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
