#pragma once

// The wincc-sim server, on the server core of platform/ipc: answers the client layer's
// requests and the control commands on a local endpoint. Answers and the engine's
// notifications are queued on the connection's outbox (platform/ipc/outbox.h), whose writer
// sends them; what waits there is capped, and a client that does not read is dropped.

#include <memory>
#include <string>

#include "sim/wincc/engine.h"

namespace wsim {

class Server {
public:
    explicit Server(Engine& engine);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on path (a stale socket there is replaced) and starts accepting.
    bool Start(const std::string& path, std::string* error);
    // Stops accepting, ends every connection and removes the socket file.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace wsim
