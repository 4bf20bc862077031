/*
 * Runs wincc-sim in a temporary runtime folder of its own. The constructor has it generate a
 * project file, Start launches the server on that file and waits for READY, and Control runs one
 * short command against the server. The processes share MORLEC_RUNTIME_DIR, which they inherit
 * through environ. Spawn and Finish carry the short runs, while the server's process and pipe are
 * kept until Kill.
 */
#include "tests/e2e/wincc-link/station.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string Program() {
    const char* bin = std::getenv("MORLEC_BIN_DIR");
    return std::string(bin ? bin : ".") + "/wincc-sim";
}

// Starts the simulator with the arguments; its standard output comes back through *out.
pid_t Spawn(const std::vector<std::string>& args, int* out) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end is copied to standard output first; only then can both original descriptors be
    // closed in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string program = Program();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With this end open in the parent, reading would never come to an end after the child has
    // exited.
    close(fds[1]);
    *out = fds[0];
    return pid;
}

// Reads to the end before it waits: a child with more output than the pipe holds would block in
// its write and never exit. A child ended by a signal gives -1.
int Finish(pid_t pid, int fd, std::string* output) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Station::Station(unsigned messages) {
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char folder[] = "/tmp/morlec-e2e-wincc-link-XXXXXX";
    if (mkdtemp(folder))
        m_folder = folder;
    // Set before the first Spawn, so that the generator already inherits it.
    setenv("MORLEC_RUNTIME_DIR", m_folder.c_str(), 1);
    m_project = m_folder + "/station.project";
    m_journal = m_folder + "/acks.journal";
    int fd = -1;
    const pid_t pid = Spawn({"generate", std::to_string(messages), m_project}, &fd);
    if (pid > 0)
        Finish(pid, fd, nullptr);
}

Station::~Station() {
    Kill();
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool Station::Start(const std::string& asPath) {
    m_pid = Spawn({"serve", "--project", m_project, "--as", asPath, "--run", "--journal", m_journal},
                  &m_stdout);
    if (m_pid < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // READY may arrive split over several reads, so the pieces are gathered. The time left is
    // worked out anew each round, which keeps the 20 seconds a limit for the whole wait.
    std::string seen;
    while (seen.find("READY\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{m_stdout, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(m_stdout, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void Station::Kill() {
    // Makes a second call harmless, as when a test has killed the station and the destructor
    // follows.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    close(m_stdout);
    m_pid = -1;
}

bool Station::Control(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> full{"ctl"};
    full.insert(full.end(), args.begin(), args.end());
    int fd = -1;
    const pid_t pid = Spawn(full, &fd);
    return pid > 0 && Finish(pid, fd, output) == 0;
}

std::string Station::Journal() const {
    std::ifstream in(m_journal);
    std::stringstream text;
    // A journal that does not exist yet reads as empty text.
    text << in.rdbuf();
    return text.str();
}
