#pragma once

#include <string>

// Full path of the running program file (the module file name of the original platform).
// Tests may put the program in a folder of their own, so that its configuration and
// catalogue files land there.
std::string PlatformProgramPath();
void PlatformSetProgramPathForTest(const std::string& path);  // empty: back to the real one
