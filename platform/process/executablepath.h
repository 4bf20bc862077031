#pragma once

#include <string>

// The running program file itself, links resolved. Tests may put the program in a folder of
// their own, so that its files land there: the program file is then taken to be that path.
// The program folder's rule (programfolder.h) and the program path (programpath.h) both start
// from here, so neither needs the other to learn it.
std::string PlatformExecutablePath();
// The path a test put the program at; empty when it runs as itself.
std::string PlatformProgramPathSetForTest();
void PlatformSetProgramPathForTest(const std::string& path);  // empty: back to the real one
