#pragma once

// A main window in a test: its program in a temporary folder of its own (configuration and
// catalogue files land there), its endpoints in a runtime folder of its own, the in-process
// SCADA backend knowing a small project, the fake Tavrix server with two recipients, and
// the real info component.

#include <map>
#include <memory>
#include <string>

#include "app/morlecdlg.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "platform/trace/viewerbackend.h"
#include "sim/wincc/inprocess.h"
#include "tests/support/tempfolder.h"
#include "tests/support/faketavrix.h"

// The project as the runtime names it.
extern const char* const kWindowProject;  // C:\Projekte\Linie1\Linie1.MCP

class CWindowEnvironment {
public:
    CWindowEnvironment();
    ~CWindowEnvironment();
    CWindowEnvironment(const CWindowEnvironment&) = delete;
    CWindowEnvironment& operator=(const CWindowEnvironment&) = delete;

    bool Valid() const { return m_runtime.Valid() && m_folder.Valid(); }
    const std::string& Folder() const { return m_folder.Path(); }
    std::string ConfigFile() const { return m_folder.Path() + "/morlec.cfg"; }
    // Writes the configuration file: section "Settings" with these lines ("Key=Value").
    void WriteSettings(const std::string& lines) const;
    std::map<std::string, std::string> SettingsKeys() const;

    // No Tavrix server runs.
    void RemoveTavrix();
    FakeTavrixServer& Tavrix() { return *m_tavrix; }
    wsim::Engine& Engine() { return m_backend.Engine(); }
    // The runtime runs the project.
    void RunProject();
    // The project's messages carry priorities or not (they do unless this says otherwise);
    // for the configured project and for the one RunProject runs.
    void SetMsgPriorities(bool on);

    // The window's files from now on, in place of the disk; before Open, and they must
    // outlive the window.
    void UseFiles(IFsBackend& files) { m_pFiles = &files; }

    // Creates the window and opens it; it is not shown.
    CMorlecDlg& Open(bool debug = false);
    CMorlecDlg& Window() { return *m_window; }
    // One supervision tick as the window's timer gives it, then the callbacks it caused.
    void Tick();

private:
    RuntimeFolder m_runtime{"morlec-gui-run"};
    TempFolder m_folder{"morlec-gui"};
    OdkInProcess m_backend;
    CSystemClock m_clock;
    CPosixFs m_files;
    IFsBackend* m_pFiles = &m_files;
    // No viewer runs for the window tests.
    CNoViewer m_viewer;
    std::shared_ptr<FakeTavrixServer> m_tavrix = std::make_shared<FakeTavrixServer>();
    std::unique_ptr<CMorlecDlg> m_window;
    bool m_bMsgPriorities = true;
};
