#include "tests/support/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Long enough for a sanitized program to shut down on a loaded machine; the test's own
// timeout ends anything that takes longer.
constexpr std::chrono::seconds kTerminateDeadline{30};

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Starts the program with its standard output on out and its standard error on err (the
// test's own when err is -1); the child's process id, or -1 when it could not be started.
// The child dies with the test: however the test ends, a failed assertion, its timeout or a
// SIGKILL, no simulator is left running, adopted by init. The kernel sends the signal when
// the thread that started the child ends, so a child lives no longer than the thread that
// started it. Between fork and exec the child calls only what is safe in a copy of a
// process with threads.
pid_t SpawnChild(const std::string& program, char* const* argv, int out, int err) {
    // Exec's failure reaches the parent through this pipe, which closes on a good exec.
    int failure[2];
    if (pipe2(failure, O_CLOEXEC) != 0) return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(failure[0]);
        close(failure[1]);
        return -1;
    }
    if (pid == 0) {
        int error = 0;
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
        // The parent may have ended before the signal was asked for: then no signal comes.
        if (error == 0 && getppid() != parent) _exit(127);
        if (error == 0 && dup2(out, STDOUT_FILENO) < 0) error = errno;
        if (error == 0 && err >= 0 && dup2(err, STDERR_FILENO) < 0) error = errno;
        if (error == 0) {
            execv(program.c_str(), argv);
            error = errno;
        }
        while (write(failure[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    close(failure[1]);
    int error = 0;
    ssize_t n;
    while ((n = read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(failure[0]);
    if (n == 0) return pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

}  // namespace

std::string BuiltProgram(const std::string& name) {
    // A name with a folder in it is a program outside the build, such as a copy of one.
    if (name.find('/') != std::string::npos) return name;
    const char* dir = std::getenv("MORLEC_BIN_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

ChildProcess::~ChildProcess() {
    // On every path out of a test, a failed assertion included: the process is killed and
    // reaped and the output reader joined, so neither outlives the test.
    Kill();
    StopReader();
}

bool ChildProcess::Start(const std::string& name, const std::vector<std::string>& args,
                         const ChildOptions& options) {
    if (m_pid > 0) return false;
    // Close-on-exec on every end, so no other child started meanwhile keeps a pipe open;
    // dup2 in the child leaves the standard descriptors without it.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    const std::string program = BuiltProgram(name);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The standard error file is opened here, so that the child only moves descriptors.
    int err = -1;
    if (!options.mergeStderr && !options.stderrPath.empty()) {
        err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err < 0) {
            close(out[0]);
            close(out[1]);
            CloseFd(m_wake[0]);
            CloseFd(m_wake[1]);
            return false;
        }
    }
    const pid_t pid = SpawnChild(program, argv.data(), out[1], options.mergeStderr ? out[1] : err);
    close(out[1]);
    CloseFd(err);
    if (pid < 0) {
        close(out[0]);
        CloseFd(m_wake[0]);
        CloseFd(m_wake[1]);
        return false;
    }
    m_pid = pid;
    m_status = 0;
    m_stdout = out[0];
    {
        std::lock_guard lock(m_mutex);
        m_output.clear();
        m_closed = false;
    }
    m_reader = std::thread([this] { ReadOutput(); });
    return true;
}

void ChildProcess::ReadOutput() {
    char buffer[4096];
    auto append = [&](ssize_t n) {
        std::lock_guard lock(m_mutex);
        m_output.append(buffer, static_cast<size_t>(n));
        m_changed.notify_all();
    };
    for (;;) {
        pollfd fds[2] = {{m_stdout, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;  // interrupted
        if (fds[1].revents != 0) {
            // The process has ended: what it wrote is all in the pipe already. Anything it
            // left running with the same output is not waited for.
            while (poll(fds, 1, 0) > 0) {
                const ssize_t n = read(m_stdout, buffer, sizeof buffer);
                if (n <= 0) break;
                append(n);
            }
            break;
        }
        if (fds[0].revents != 0) {
            const ssize_t n = read(m_stdout, buffer, sizeof buffer);
            if (n <= 0) break;
            append(n);
        }
    }
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

bool ChildProcess::WaitForReady(std::chrono::milliseconds deadline) {
    return WaitForOutput("READY\n", deadline);
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds deadline) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, deadline,
                       [&] { return m_closed || m_output.find(text) != std::string::npos; });
    return m_output.find(text) != std::string::npos;
}

std::string ChildProcess::Output() {
    std::lock_guard lock(m_mutex);
    return m_output;
}

void ChildProcess::Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    WaitToEnd();
}

int ChildProcess::Stop(int signal, std::chrono::milliseconds deadline) {
    if (m_pid <= 0) return -1;
    kill(m_pid, signal);
    return Wait(deadline);
}

int ChildProcess::Terminate() {
    return Stop(SIGTERM, kTerminateDeadline);
}

int ChildProcess::Wait(std::chrono::milliseconds deadline) {
    if (m_pid <= 0) return -1;
    int status = 0;
    if (!PollUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, deadline)) return -1;
    return Ended(status);
}

int ChildProcess::WaitToEnd() {
    if (m_pid <= 0) return -1;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return Ended(status);
}

void ChildProcess::StopReader() {
    if (m_reader.joinable()) {
        // The reader takes what is left in the pipe and ends, so Output() is complete now.
        const char wake = 1;
        while (write(m_wake[1], &wake, 1) < 0 && errno == EINTR) {
        }
        m_reader.join();
    }
    CloseFd(m_stdout);
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
}

int ChildProcess::Ended(int status) {
    m_pid = -1;
    m_status = status;
    StopReader();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int RunProgram(const std::string& name, const std::vector<std::string>& args, std::string* output,
               const ChildOptions& options) {
    ChildProcess child;
    if (!child.Start(name, args, options)) {
        if (output) output->clear();
        return -1;
    }
    const int code = child.WaitToEnd();
    if (output) *output = child.Output();
    return code;
}
