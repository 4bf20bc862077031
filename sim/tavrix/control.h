#pragma once

// The control commands of tavrix-sim (`tavrix-sim ctl ...`), run by the server on the
// connection that asked for them.

#include <string>
#include <vector>

#include "sim/common/controltable.h"

class TavrixServer;

// What a control command acts on, and what it asks of the server once its answer is out.
struct TavrixControlContext {
    TavrixServer& server;
    bool stopAfterAnswer = false;
};

// Runs the control command words[0] with the rest of words as its arguments.
SimControlResult TavrixRunControl(TavrixControlContext& context,
                                  const std::vector<std::string>& words);
// The help lines of every control command, as `tavrix-sim --help` shows them.
std::string TavrixControlHelp();
// True when word names a control command.
bool TavrixIsControlCommand(const std::string& word);
