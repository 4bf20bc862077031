#pragma once

// The identity of this station's calls and the rule that only an active station forwards.

#include <cstdint>
#include <string>

// ServerName from the project path: empty unless the path begins with two backslashes, then
// the project's file title, "_" and the host (the text up to the next backslash).
std::string PagerServerName(const std::string& projectPath);

// The client call id of a message: ServerName + ":" + the number in decimal.
std::string PagerClientCallId(const std::string& serverName, int32_t number);

// Reads the message number back from the part of a client call id behind "ServerName:";
// true only for exactly the text PagerClientCallId writes for some number (decimal, a minus
// sign for numbers of 2147483648 and more, no sign, blank, leading zero or other character).
bool PagerCallIdNumber(const std::string& numberText, int32_t* number);

// True in the redundancy states Master, Einzelplatz (single station) and Client.
bool IsActiveStation(int state);
