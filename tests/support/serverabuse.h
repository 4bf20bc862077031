#pragma once

// Hostile and unlucky clients of a server program of this build (wincc-sim, tavrix-sim,
// vesk), and the checks that the server holds under them: it keeps serving a well-behaved
// client, drops the hostile one with a line on standard error, and recovers. One table
// (tests/e2e/servers) runs every scenario against every server, each with its own
// well-behaved exchange. The checks report through GoogleTest; the caller runs them in a
// fresh runtime folder.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ipc/unixsocket.h"
#include "tests/support/childprocess.h"

struct ServerUnderTest {
    std::string program;            // a program of this build: "vesk", "wincc-sim", ...
    std::vector<std::string> args;  // its arguments to serve
    std::string endpoint;           // its endpoint's name in the runtime folder
    // One well-behaved exchange, repeatable on a connection; true when the server answered.
    std::function<bool(IpcSocket&)> served;
    // Reads what the server sends first on a new connection; empty when it sends nothing.
    std::function<bool(IpcSocket&)> welcomed = {};
};

// The server's welcome on a new connection, then one exchange.
bool ServedFirst(const ServerUnderTest& server, IpcSocket& socket);

// Starts the server with its standard error in stderrPath and waits for READY. With a
// descriptor limit it runs under that limit of open files (soft and hard).
bool StartServer(ChildProcess& child, const ServerUnderTest& server, const std::string& stderrPath,
                 unsigned descriptorLimit = 0);

// A new connection to the server's endpoint, reads limited to the test deadline.
IpcSocket ConnectTo(const ServerUnderTest& server);
// Sends the head of a frame that announces `announced` bytes, then `sent` of them.
bool SendPartialFrame(IpcSocket& socket, uint32_t announced, size_t sent);
// Reads and discards until the peer ends the connection; false at the deadline.
bool WaitForEnd(IpcSocket& socket, std::chrono::milliseconds deadline);
// How often text occurs in the file.
size_t CountInFile(const std::string& path, const std::string& text);

// Resident memory of a process in KiB: now (VmRSS) and at its peak (VmHWM).
struct ProcessMemory {
    size_t residentKb = 0;
    size_t peakKb = 0;
};
ProcessMemory ReadProcessMemory(pid_t pid);

// The scenarios. Each starts the server itself, with its standard error in a file of folder.
// Under a limit of 64 descriptors, idle clients take every descriptor and more wait in the
// backlog: the first client is still served, the server neither ends nor spins, says so in
// one line, and serves the waiting clients once some idle ones left.
void CheckOutOfDescriptors(const ServerUnderTest& server, const std::string& folder);
// Out of descriptors with clients waiting in the backlog, SIGTERM still ends the server.
void CheckEndsWhileOutOfDescriptors(const ServerUnderTest& server, const std::string& folder);
// A client that sends half a frame and stalls is dropped after the frame deadline with a
// line; an idle client and a well-behaved one are still served.
void CheckStalledFrame(const ServerUnderTest& server, const std::string& folder);
// A frame announced beyond the server's limit ends that connection at once, with a line,
// and costs the server no memory.
void CheckHugeAnnouncement(const ServerUnderTest& server, const std::string& folder);
// Two servers started at once on a stale endpoint, rounds times: exactly one serves, the
// other ends with an error, and the one that serves ends on SIGTERM.
void CheckStartRace(const ServerUnderTest& server, const std::string& folder, int rounds);
// Started under umask 0277 in a runtime folder that does not exist yet: the folder is made
// 0700, the lock 0600, and a later start under the usual umask serves again.
void CheckStrictUmask(const ServerUnderTest& server, const std::string& folder);
