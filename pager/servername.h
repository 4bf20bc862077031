#pragma once

// The identity of this station's calls and the rule that only an active station forwards.

#include <cstdint>
#include <string>

// ServerName from the project path: empty unless the path begins with two backslashes, then
// the project's file title, "_" and the host (the text up to the next backslash).
std::string PagerServerName(const std::string& projectPath);

// The client call id of a message: ServerName + ":" + the number in decimal.
std::string PagerClientCallId(const std::string& serverName, int32_t number);

// True in the redundancy states Master, Einzelplatz (single station) and Client.
bool IsActiveStation(int state);
