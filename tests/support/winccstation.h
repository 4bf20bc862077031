#pragma once

// wincc-sim as a separate process in the test's own runtime folder: started with a
// generated project, driven by its control commands, killed and started again.

#include <string>
#include <vector>

#include "tests/support/childprocess.h"
#include "tests/support/tempfolder.h"

class WinccStation {
public:
    // A fresh runtime folder (MORLEC_RUNTIME_DIR for this process and its children) and a
    // generated project of `messages` messages in it.
    explicit WinccStation(unsigned messages);
    WinccStation(const WinccStation&) = delete;
    WinccStation& operator=(const WinccStation&) = delete;

    // Starts `wincc-sim serve` running the project as `asPath`, with further serve options;
    // true once it printed READY.
    bool Start(const std::string& asPath, const std::vector<std::string>& options = {});
    void Kill() { m_process.Kill(); }
    // Runs one control command; true when it succeeded.
    bool Control(const std::vector<std::string>& args, std::string* output = nullptr);
    // The acknowledgement journal's text so far.
    std::string Journal() const;
    const std::string& Folder() const { return m_folder.Path(); }

private:
    RuntimeFolder m_folder{"morlec-e2e-wincc-link"};
    std::string m_project;
    std::string m_journal;
    ChildProcess m_process;  // ends before its folder is removed
};
