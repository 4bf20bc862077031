#pragma once

#include <string>

#include "platform/process/executablepath.h"

// The program file's path as its files see it: the configuration, redundancy and catalogue
// files are named after it and sit in its folder. For a copy of the program in a folder of
// its own that is the running program file; for the installed program it is "morlec" in its
// program folder under the user's configuration folder (programfolder.h).
// Where a test put the program (PlatformSetProgramPathForTest), that path is the program
// file, for both functions.
std::string PlatformProgramPath();
// The folder of PlatformProgramPath(), where the program keeps its files.
std::string PlatformProgramFolderInUse();
