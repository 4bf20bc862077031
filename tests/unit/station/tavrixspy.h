#pragma once

// The fake Tavrix server of the pager tests behind a thin spy: every object created under
// CLSID_Tavrix is one of the fake server's, and each command it is sent is also written to
// the order log as "Tavrix <command>", so a test sees it among the other outputs.

#include <memory>

#include "tests/support/faketavrix.h"

void RegisterTavrixSpy(const std::shared_ptr<FakeTavrixServer>& server);
