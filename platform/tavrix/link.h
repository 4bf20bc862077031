#pragma once

#include <string>
#include <string_view>

#include "platform/ipc/unixsocket.h"

// One connection to tavrix-sim: opened with the greeting check, then frames with a deadline.
class TavrixLink {
public:
    enum class Status { kOk, kNotRunning, kRefused, kTimeout, kDisconnected };

    // Connects to the server's endpoint and waits up to timeoutMs for its greeting.
    // acceptRefusal keeps a refusing server's connection (control requests still work).
    Status Open(unsigned timeoutMs, bool acceptRefusal = false);
    Status Send(std::string_view frame);
    // Waits for one frame; timeoutMs 0 waits until a frame, the end or Shutdown.
    Status Receive(std::string* frame, unsigned timeoutMs);
    // Wakes a blocked Receive from another thread; the link is unusable afterwards.
    void Shutdown() { m_socket.Shutdown(); }
    void Close() { m_socket.Close(); }
    bool IsOpen() const { return m_socket.IsValid(); }

private:
    void UseReceiveTimeout(unsigned timeoutMs);

    IpcSocket m_socket;
    unsigned m_receiveTimeout = 0;
};
