#include "platform/tavrix/link.h"

#include <poll.h>

#include <cerrno>

#include "platform/ipc/runtimedir.h"
#include "platform/tavrix/wire.h"

TavrixLink::Status TavrixLink::Open(unsigned timeoutMs, bool acceptRefusal) {
    const std::string path = IpcEndpointPath(kTavrixEndpointName);
    if (path.empty()) return Status::kNotRunning;
    m_socket = IpcConnect(path);
    if (!m_socket.IsValid()) return Status::kNotRunning;
    std::string greeting;
    const Status status = Receive(&greeting, timeoutMs);
    if (status == Status::kOk && greeting == kTavrixGreeting) return Status::kOk;
    if (status == Status::kOk && greeting == kTavrixRefused && acceptRefusal) return Status::kOk;
    // No greeting in time, the refusal, or a peer that is not our server.
    m_socket.Close();
    return status == Status::kTimeout ? Status::kTimeout : Status::kRefused;
}

TavrixLink::Status TavrixLink::Send(std::string_view frame) {
    if (!m_socket.IsValid()) return Status::kDisconnected;
    return m_socket.SendFrame(frame) ? Status::kOk : Status::kDisconnected;
}

TavrixLink::Status TavrixLink::Receive(std::string* frame, unsigned timeoutMs) {
    if (!m_socket.IsValid()) return Status::kDisconnected;
    if (timeoutMs > 0) {
        pollfd entry{m_socket.Fd(), POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&entry, 1, static_cast<int>(timeoutMs));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) return Status::kTimeout;
        if (ready < 0) return Status::kDisconnected;
        // The rest of a frame that has begun follows at once; the receive timeout only
        // guards against a peer that stops in the middle of one.
        UseReceiveTimeout(timeoutMs);
    } else {
        UseReceiveTimeout(0);
    }
    return m_socket.RecvFrame(*frame, kTavrixMaxAnswer) ? Status::kOk : Status::kDisconnected;
}

void TavrixLink::UseReceiveTimeout(unsigned timeoutMs) {
    if (timeoutMs == m_receiveTimeout) return;
    m_socket.SetReceiveTimeout(timeoutMs);
    m_receiveTimeout = timeoutMs;
}
