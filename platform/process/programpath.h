#pragma once

#include <string>

// Full path of the running program file; the configuration and catalogue files sit beside it.
// Tests may put the program in a folder of their own, so that its configuration and
// catalogue files land there.
std::string PlatformProgramPath();
void PlatformSetProgramPathForTest(const std::string& path);  // empty: back to the real one
