#pragma once

#include <string>
#include <vector>

// Sends one control request (`tavrix-sim ctl ...`) to the running server. Returns the exit
// code: 0 with the server's output, 1 when the server refused the request (*output says
// why), 2 when no server answered or the runtime folder is refused (*output says why).
int TavrixControl(const std::vector<std::string>& args, std::string* output);
