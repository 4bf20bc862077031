#pragma once

// The window caption that names the instance by its project. It needs no window, so the
// application start uses it for its single-instance test before any window exists.

#include <string>

// String 109 "Morlec - %s" with the project's server name, or its file title for a local
// project; an empty path gives "Morlec - " with its trailing blank.
std::string MakeCaption(const std::string& projectPath);
