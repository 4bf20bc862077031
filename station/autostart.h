#pragma once

// Start at login: the XDG autostart entry that starts the program hidden ("-HIDE") when the
// user logs in to the desktop. The installed program is started by its name, from the PATH,
// through "<config>/autostart/morlec.desktop"; a copy in a folder of its own by its full
// path, through an entry of its own ("morlec-<8 hex digits of its path>.desktop"), so two
// copies of two stations each have theirs.

#include <string>

struct AutostartProgram {
    std::string configHome;  // the user's configuration folder ($XDG_CONFIG_HOME)
    std::string executable;  // the program file to start, links resolved
    bool installed = false;  // started by its name rather than its path
};

// This process's program, configuration folder and install state.
class IFsBackend;

AutostartProgram AutostartThisProgram();

std::string AutostartEntryPath(const AutostartProgram& program);
// The entry's Exec value as it stands in the file (quoted and escaped as desktop entries
// want); empty when the program's path cannot be written there (it is no UTF-8).
std::string AutostartExecValue(const AutostartProgram& program);
// The whole entry; empty when AutostartExecValue is.
std::string AutostartEntryText(const AutostartProgram& program);

// True when the entry exists, starts this program and is not switched off ("Hidden=true", or
// "X-GNOME-Autostart-enabled=false").
bool AutostartIsOn(IFsBackend& files, const AutostartProgram& program);
// Writes the entry (creating the folders it needs) or removes it; false and *error when
// that fails. Removing an entry that is not there, or that starts another program, leaves
// it as it is.
bool AutostartSet(IFsBackend& files, const AutostartProgram& program, bool on, std::string* error);
