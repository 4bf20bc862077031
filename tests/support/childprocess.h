#pragma once

// A program of this build ($MORLEC_BIN_DIR/<name>) as a child process of a test. Its
// standard output is collected on a thread while it runs, so the test can wait for a line
// and the program never blocks on a full pipe; every wait has a deadline. The child dies
// with the test, however the test ends (a failed assertion, its timeout, a SIGKILL): the
// kernel kills it when the thread that started it ends, so start a child on a thread that
// lives as long as the child is needed.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pollutil.h"

// Where the child's standard error goes; by default it shares the test's.
struct ChildOptions {
    std::string stderrPath{};  // a file, created or emptied, when not empty
    bool mergeStderr = false;  // into the collected output, as a terminal would show it
};

// The path of a program of this build tree; a name that holds a '/' is taken as the path.
std::string BuiltProgram(const std::string& name);

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills and reaps a process that still runs and joins the output reader.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program `name` of this build (or the program at a path, see BuiltProgram)
    // with the arguments, in this process's
    // environment; false when it could not be started (or one still runs).
    bool Start(const std::string& name, const std::vector<std::string>& args,
               const ChildOptions& options = {});
    // Waits until the output holds a "READY" line; false at the deadline or when the
    // program ended (or closed its output) without it.
    bool WaitForReady(std::chrono::milliseconds deadline = kTestDeadline);
    // Waits until the output holds the text; false at the deadline or at the output's end.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds deadline = kTestDeadline);
    // The output so far; all of it once the process has been waited for.
    std::string Output();

    // SIGKILL, as a crash, and the end waited for.
    void Kill();
    // Sends the signal and waits for the end; the exit code as Wait gives it.
    int Stop(int signal, std::chrono::milliseconds deadline = kTestDeadline);
    // SIGTERM and a generous wait; the exit code.
    int Terminate();
    // Waits for the process to end on its own: the exit code, 128 + the signal's number when
    // a signal ended it, -1 at the deadline (it then still runs) or when none runs.
    int Wait(std::chrono::milliseconds deadline = kTestDeadline);
    // Waits without a deadline, as for a command that must come to its end.
    int WaitToEnd();

    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The raw status waitpid gave for the last process that ended.
    int WaitStatus() const { return m_status; }

private:
    void ReadOutput();
    // Wakes the output reader, waits for it to end and closes the pipes.
    void StopReader();
    int Ended(int status);

    pid_t m_pid = -1;
    int m_status = 0;
    int m_stdout = -1;
    int m_wake[2] = {-1, -1};  // tells the reader that the process has ended
    std::thread m_reader;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;   // guarded by m_mutex
    bool m_closed = false;  // guarded by m_mutex: no more output will come
};

// Runs the program `name` of this build with the arguments to its end; the exit code as
// ChildProcess::Wait gives it (-1 when it could not be started), its output in *output.
int RunProgram(const std::string& name, const std::vector<std::string>& args,
               std::string* output = nullptr, const ChildOptions& options = {});
