#pragma once

// Where the program keeps its files. A copy of the program in a folder of its own keeps
// them beside itself, so tests, the demo and portable stations carry their files with the
// program. The installed program, whose file lies in the install's program folder
// (MORLEC_INSTALL_BINDIR, /usr/bin for the package), cannot write there and keeps them in
// the user's configuration folder, $XDG_CONFIG_HOME/morlec (by default ~/.config/morlec).

#include <string>

struct ProgramFolderInputs {
    std::string executable;     // the running program file, links resolved
    std::string installBindir;  // the install's program folder, links resolved
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME, empty when unset
    std::string home;           // the user's home folder, empty when unknown
};

struct ProgramFolderChoice {
    bool installed = false;
    // Without a trailing '/'; empty when the installed program finds no configuration folder.
    std::string folder;
};

// The rule: installed when the program file lies directly in installBindir (compared as
// paths, a trailing '/' aside); then the configuration folder's "morlec", else the program
// file's own folder.
ProgramFolderChoice ProgramFolderFor(const ProgramFolderInputs& inputs);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path (a relative
// or empty one is ignored, as the XDG base directories say), else home + "/.config"; empty
// when neither is known.
std::string ProgramConfigHomeFor(const std::string& xdgConfigHome, const std::string& home);

// The same for this process, from its environment and the user database.
std::string PlatformConfigHome();
ProgramFolderChoice PlatformProgramFolder();
// Creates the program folder of an installed program with mode 0700, and its parents, when
// missing; true when it exists afterwards. A copy's folder exists already.
bool ProgramFolderMake(const ProgramFolderChoice& choice, std::string* error);
// The same for this process's program folder.
bool PlatformMakeProgramFolder(std::string* error);
