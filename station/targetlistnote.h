#pragma once

// The words combo 1027 offers in place of recipients when the Tavrix server lists none, so
// that an empty list never looks like one blank recipient.

#include <cstddef>
#include <string>

// Empty while there are recipients; else why there are none: the server cannot be reached
// (reachable false), or it lists no recipient.
std::string TargetListNote(bool reachable, size_t targets);
