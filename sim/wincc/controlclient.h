#pragma once

#include <string>
#include <vector>

namespace wsim {

// Sends one control command (`wincc-sim ctl ...`) to the running station. Returns the exit
// code: 0 with the station's output, 1 when the station refused the command, no station
// answered or the runtime folder is refused; *output says why.
int SendControl(std::vector<std::string> args, std::string* output);

}  // namespace wsim
