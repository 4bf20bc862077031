#pragma once

// Where the program keeps its files. A copy of the program in a folder of its own keeps
// them beside itself, so tests, the demo and portable stations carry their files with the
// program. The installed program, whose file lies in the install's program folder
// (MORLEC_INSTALL_BINDIR, /usr/bin for the package), cannot write there and keeps them in
// the user's configuration folder, $XDG_CONFIG_HOME/morlec (by default ~/.config/morlec), and
// its store of waiting pages and their history, which is state rather than configuration, in
// $XDG_STATE_HOME/morlec (by default ~/.local/state/morlec).

#include <string>

struct ProgramFolderInputs {
    std::string executable;     // the running program file, links resolved
    std::string installBindir;  // the install's program folder, links resolved
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME, empty when unset
    std::string home;           // the user's home folder, empty when unknown
    std::string xdgStateHome;   // $XDG_STATE_HOME, empty when unset
};

struct ProgramFolderChoice {
    bool installed = false;
    // Without a trailing '/'; empty when the installed program finds no configuration folder.
    std::string folder;
    // Where the store lives: the program folder for a copy; empty when the installed program
    // finds no state folder.
    std::string stateFolder;
};

// The rule: installed when the program file lies directly in installBindir (compared as
// paths, a trailing '/' aside); then the configuration folder's "morlec", else the program
// file's own folder.
ProgramFolderChoice ProgramFolderFor(const ProgramFolderInputs& inputs);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path (a relative
// or empty one is ignored, as the XDG base directories say), else home + "/.config"; empty
// when neither is known.
std::string ProgramConfigHomeFor(const std::string& xdgConfigHome, const std::string& home);

// The user's state folder, by the same rules: $XDG_STATE_HOME, else home + "/.local/state".
std::string ProgramStateHomeFor(const std::string& xdgStateHome, const std::string& home);

// The same for this process, from its environment and the user database.
std::string PlatformConfigHome();
ProgramFolderChoice PlatformProgramFolder();
// Creates the program folder and the state folder of an installed program with mode 0700, and
// their parents, when missing; true when both exist afterwards. A copy's folder exists already.
bool ProgramFolderMake(const ProgramFolderChoice& choice, std::string* error);
// The same for this process's program folder.
bool PlatformMakeProgramFolder(std::string* error);
