/*
 * Generates a project file once, then serves it in a child process that can be killed and started
 * again. Project and journal paths are fixed at construction, so each start uses the same two
 * files.
 */
#include "tests/support/winccstation.h"

#include <chrono>
#include <fstream>
#include <sstream>

WinccStation::WinccStation(unsigned messages)
    : m_project(m_folder.Path() + "/station.project"),
      m_journal(m_folder.Path() + "/acks.journal") {
    // The exit code is not looked at here.
    RunProgram("wincc-sim", {"generate", std::to_string(messages), m_project});
}

bool WinccStation::Start(const std::string& asPath, const std::vector<std::string>& options) {
    std::vector<std::string> args{"serve", "--project", m_project,   "--as",
                                  asPath,  "--run",     "--journal", m_journal};
    args.insert(args.end(), options.begin(), options.end());
    return m_process.Start("wincc-sim", args) && m_process.WaitForReady(std::chrono::seconds(20));
}

bool WinccStation::Control(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> full{"ctl"};
    full.insert(full.end(), args.begin(), args.end());
    // Output is passed on even when the command fails.
    return RunProgram("wincc-sim", full, output) == 0;
}

std::string WinccStation::Journal() const {
    std::ifstream in(m_journal);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
