#pragma once

// The control commands of wincc-sim ("run", "raise", "fail", ...), executed on an engine.
// The server runs them for `wincc-sim ctl ...`; tests may run them in-process.

#include <string>
#include <vector>

#include "sim/common/controltable.h"
#include "sim/wincc/engine.h"

namespace wsim {

// Runs the control command words[0] with the rest of words as its arguments.
SimControlResult RunControl(Engine& engine, const std::vector<std::string>& words);
// True when word names a control command (so `wincc-sim raise 7` works without "ctl").
bool IsControlCommand(const std::string& word);
// The usage text of the whole program.
std::string Usage();

}  // namespace wsim
