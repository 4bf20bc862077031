#pragma once

// The trace link over local sockets: a viewer is the endpoint of the runtime folder named by
// its title. The program installs it as the default backend at its start
// (ViewerSetDefaultBackend); the core reaches it only through viewerlink.h.

#include "platform/trace/viewerbackend.h"

// The socket link; never destroyed, as threads may still trace at the program's end.
ViewerBackend& ViewerSocketBackend();
