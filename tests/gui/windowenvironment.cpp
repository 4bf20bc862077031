/*
 * Builds the surroundings a main window needs in a test and takes them down again. The constructor
 * sets the program path, registers the fake server and the info component and gives the backend
 * its project; Open then creates the window on that backend. The destructor ends the window first,
 * because it uses the members and registrations that go after it.
 */
#include "tests/gui/windowenvironment.h"

#include <fstream>

#include <QCoreApplication>

#include "platform/info/infoclass.h"
#include "platform/info/info.h"
#include "platform/process/programpath.h"
#include "platform/tavrix/tavrix.h"
#include "tests/gui/guitestbase.h"
#include "tests/support/plantproject.h"
#include "tests/support/settingsreader.h"

const char* const kWindowProject = "C:\\Projekte\\Linie1\\Linie1.MCP";

CWindowEnvironment::CWindowEnvironment() {
    PlatformSetProgramPathForTest(m_folder.Path() + "/morlec");
    m_tavrix->targetTable =
        "Schulz\t1\t2\t3\t4\r\nMeier\t1\t2\t3\t4\r\nBereitschaft\t1\t2\t3\t4\r\n";
    RegisterFakeTavrix(m_tavrix);
    InfoRegisterClass();
    // The project's message configuration is known to the runtime, which does not run it yet.
    Engine().SetProject(MakeStationProject(), kWindowProject);
}

CWindowEnvironment::~CWindowEnvironment() {
    // Null when the test never called Open. The backend's callbacks are waited out while the
    // window they may reach still exists.
    if (m_window) {
        m_window->Station().Close();
        m_backend.WaitIdle();
        m_window.reset();
    }
    InfoCloseWindows();
    ComUnregisterClass(CLSID_Tavrix);
    ComUnregisterClass(CLSID_MorlecInfo);
    PlatformSetProgramPathForTest("");
}

void CWindowEnvironment::WriteSettings(const std::string& lines) const {
    // Each call replaces the whole file. The lines may open further sections themselves, such as
    // "[Windows]".
    std::ofstream out(ConfigFile(), std::ios::binary | std::ios::trunc);
    out << "[Settings]\r\n" << lines;
}

std::map<std::string, std::string> CWindowEnvironment::SettingsKeys() const {
    return ReadSettingsKeys(ConfigFile());
}

void CWindowEnvironment::RemoveTavrix() {
    ComUnregisterClass(CLSID_Tavrix);
}

void CWindowEnvironment::RunProject() {
    Engine().Run(MakeStationProject(m_bMsgPriorities), kWindowProject);
}

void CWindowEnvironment::SetMsgPriorities(bool on) {
    m_bMsgPriorities = on;
    Engine().SetProject(MakeStationProject(on), kWindowProject);
}

CMorlecDlg& CWindowEnvironment::Open(bool debug) {
    // The new window is built before the assignment deletes the old one, and references from an
    // earlier Open dangle afterwards.
    m_window = std::make_unique<CMorlecDlg>(StationContext{m_clock, *m_pFiles, m_backend, m_viewer},
                                            debug);
    m_window->Open();
    return *m_window;
}

void CWindowEnvironment::Tick() {
    m_window->Station().OnTimer();
    m_backend.WaitIdle();
    QCoreApplication::processEvents();
}
