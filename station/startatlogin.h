#pragma once

// Start at login, as the window's command "Beim Anmelden starten" offers it: whether the
// desktop starts this program hidden when the user logs in, and switching that on or off
// through the program's XDG autostart entry (see autostart.h). The window only shows the
// state and forwards the operator's toggle.
//
// Thread: the window thread only; no state of its own beyond the program it is for. The
// entry is read again at every call, as the desktop's own settings may change it meanwhile.

#include <functional>
#include <string>

#include "station/autostart.h"

// What switching left.
struct StartAtLoginResult {
    // The entry was written or removed as asked (or nothing had to change).
    bool switched = false;
    // Whether start at login is on now, read back from the entry.
    bool on = false;
    // Why it could not be switched; empty when switched.
    std::string error;
};

class CStartAtLogin {
public:
    // files: where the entry is read and written, which must outlive this; program: the
    // program the entry starts, asked at every call (by default this process's).
    explicit CStartAtLogin(IFsBackend& files,
                           std::function<AutostartProgram()> program = AutostartThisProgram)
        : m_files(files), m_program(std::move(program)) {}

    // True when the entry exists, starts this program and is not switched off.
    bool IsOn() const;
    // Switches start at login on or off and reads the entry back. An entry that could not be
    // written or removed is left as it was, with the reason in the result.
    StartAtLoginResult Switch(bool on);

private:
    IFsBackend& m_files;
    std::function<AutostartProgram()> m_program;
};
