#include "platform/tavrix/link.h"

#include <poll.h>

#include <cerrno>

#include "platform/ipc/runtimedir.h"
#include "platform/tavrix/wire.h"

TavrixLink::Status TavrixLink::Open(unsigned timeoutMs, bool acceptRefusal) {
    const std::string path = IpcEndpointPath(kTavrixEndpointName);
    if (path.empty()) return Status::NotRunning;
    m_socket = IpcConnect(path);
    if (!m_socket.IsValid()) return Status::NotRunning;
    std::string greeting;
    const Status status = Receive(&greeting, timeoutMs);
    if (status == Status::Ok && greeting == kTavrixGreeting) return Status::Ok;
    if (status == Status::Ok && greeting == kTavrixRefused) {
        m_refused = true;
        if (acceptRefusal) return Status::Ok;
    }
    // No greeting in time, the refusal, or a peer that is not our server.
    m_socket.Close();
    return status == Status::Timeout ? Status::Timeout : Status::Refused;
}

TavrixLink::Status TavrixLink::Send(std::string_view frame) {
    if (!m_socket.IsValid()) return Status::Disconnected;
    return m_socket.SendFrame(frame) ? Status::Ok : Status::Disconnected;
}

TavrixLink::Status TavrixLink::Receive(std::string* frame, unsigned timeoutMs) {
    if (!m_socket.IsValid()) return Status::Disconnected;
    if (timeoutMs > 0) {
        pollfd entry{m_socket.Fd(), POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&entry, 1, static_cast<int>(timeoutMs));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) return Status::Timeout;
        if (ready < 0) return Status::Disconnected;
        // The rest of a frame that has begun follows at once; the receive timeout only
        // guards against a peer that stops in the middle of one.
        UseReceiveTimeout(timeoutMs);
    } else {
        UseReceiveTimeout(0);
    }
    return m_socket.RecvFrame(*frame, kTavrixMaxAnswer) ? Status::Ok : Status::Disconnected;
}

void TavrixLink::UseReceiveTimeout(unsigned timeoutMs) {
    if (timeoutMs == m_receiveTimeout) return;
    m_socket.SetReceiveTimeout(timeoutMs);
    m_receiveTimeout = timeoutMs;
}
