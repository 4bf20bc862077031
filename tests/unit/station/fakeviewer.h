#pragma once

// A trace viewer that records what the trace link sends it. This test binary links it in
// place of the socket link of the platform, so the station's WriteDiagnostics is seen whole:
// connect, the command that starts a block, the text.

#include <string>
#include <vector>

// Whether a viewer runs; when none does, the link finds nothing and sends nothing.
void FakeViewerSetRunning(bool running);
// Every message so far, as "connect", "command XXXXXXXX" and "text <text>", and forgets them.
std::vector<std::string> FakeViewerTake();
// The texts only, and forgets every message.
std::vector<std::string> FakeViewerTakeTexts();
