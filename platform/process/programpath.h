#pragma once

#include <string>

// The program file's path as its files see it: the configuration, redundancy and catalogue
// files are named after it and sit in its folder. For a copy of the program in a folder of
// its own that is the running program file; for the installed program it is "morlec" in its
// program folder under the user's configuration folder (programfolder.h).
// Tests may put the program in a folder of their own, so that its files land there: the
// program file is then taken to be that path, for both functions.
std::string PlatformProgramPath();
void PlatformSetProgramPathForTest(const std::string& path);  // empty: back to the real one
// The folder of PlatformProgramPath(), where the program keeps its files.
std::string PlatformProgramFolderInUse();
// The running program file itself, links resolved (or the path a test put it at).
std::string PlatformExecutablePath();
