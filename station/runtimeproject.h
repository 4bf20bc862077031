#pragma once

// Taking over the project the runtime runs. On this platform the runtime names its project
// with a path of its own form (a Windows path such as "C:\Anlagen\Wasserwerk\Wasserwerk.MCP"),
// which names no file here, so the file dialog cannot choose it; the operator takes it over as
// the runtime reports it instead.

#include <optional>
#include <string>

#include "station/stationview.h"
#include "wincc/winccconnection.h"

// The running project's path as the runtime reports it. Nothing when no runtime answers, when
// it runs no project or when it did not answer in time: the operator is then told so in a
// message box, and nothing else happens.
std::optional<std::string> AskRuntimeProject(CWinCCConnection& connection, IStationView& view);
