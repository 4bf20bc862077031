#pragma once

// The station's uses of the info component: each creates a new instance, calls one method
// and releases it. A missing or failing component does nothing and reports nothing.

#include <string>

// The About box for the program file appPath (see InfoAppPath).
void InfoShowAbout(const std::string& appPath);
// The diagnostics window.
void InfoShowDiagnostics();
// The program file's path without its extension, followed by ".EXE".
std::string InfoAppPath();
