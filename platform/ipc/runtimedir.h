#pragma once

#include <string>

// The folder that holds every local endpoint of Morlec, its simulators and the trace
// viewer: $MORLEC_RUNTIME_DIR when set, else $XDG_RUNTIME_DIR/morlec, else /tmp/morlec-<uid>.
// It is created with mode 0700 when missing, whatever the umask. A folder that belongs to another
// user or that others may enter is refused: the result is empty and *error says why.
std::string IpcRuntimeDir(std::string* error = nullptr);

// Full path of the endpoint with the given name ("Vesk", "wincc-sim", ...) in the runtime
// folder; empty when the folder is refused. Names must not contain '/'.
std::string IpcEndpointPath(const std::string& name, std::string* error = nullptr);
