#include "sim/tavrix/server.h"

#include <chrono>

#include "platform/ipc/runtimedir.h"
#include "platform/tavrix/wire.h"
#include "sim/tavrix/control.h"

namespace {

// How long an event may wait for a subscriber that does not read.
constexpr unsigned kSubscriberSendTimeoutMs = 2000;

std::vector<std::string> SplitControl(std::string_view frame) {
    std::vector<std::string> args;
    size_t pos = kTavrixControl.size();
    while (pos < frame.size() && frame[pos] == '\0') {
        const size_t next = frame.find('\0', pos + 1);
        const size_t end = next == std::string_view::npos ? frame.size() : next;
        args.emplace_back(frame.substr(pos + 1, end - pos - 1));
        pos = end;
    }
    return args;
}

}  // namespace

TavrixServer::~TavrixServer() {
    m_listener.Close();
}

bool TavrixServer::Listen(std::string* error) {
    m_path = IpcEndpointPath(kTavrixEndpointName, error);
    if (m_path.empty()) return false;
    return m_listener.Listen(m_path, error);
}

void TavrixServer::Run() {
    while (true) {
        IpcSocket socket = m_listener.Accept();
        {
            std::lock_guard lock(m_stopMutex);
            if (m_stopping) break;
        }
        if (!socket.IsValid()) break;
        // The greeting goes out before the connection's thread starts, so the client can
        // send its first command while the thread is being created. A refused client may
        // still send control requests, so `ctl refuse off` can reach us.
        const bool refused = m_refusing;
        if (!socket.SendFrame(refused ? kTavrixRefused : kTavrixGreeting)) continue;
        auto connection = std::make_shared<Connection>();
        connection->socket = std::move(socket);
        {
            std::lock_guard lock(m_connectionsMutex);
            m_connections.push_back(connection);
        }
        m_threads.Start([this, connection, refused] { Serve(connection, refused); });
    }
    m_listener.Close();
    {
        std::lock_guard lock(m_connectionsMutex);
        for (auto& connection : m_connections) connection->socket.Shutdown();
    }
    m_threads.JoinAll();
}

void TavrixServer::Stop() {
    {
        std::lock_guard lock(m_stopMutex);
        if (m_stopping) return;
        m_stopping = true;
    }
    m_stopChanged.notify_all();
    // Closing the listener wakes the blocked Accept; a client of our own could not, while
    // the listener refuses or delays new clients.
    m_listener.Close();
}

void TavrixServer::Close(const std::shared_ptr<Connection>& connection) {
    {
        std::lock_guard lock(m_connectionsMutex);
        m_connections.remove(connection);
    }
    // No event and no stop reaches the connection any more, so its descriptor may go.
    connection->subscriber = false;
    connection->socket.Close();
}

bool TavrixServer::Send(Connection& connection, const std::string& frame) {
    std::lock_guard lock(connection.sendMutex);
    return connection.socket.SendFrame(frame);
}

TavrixEngine::Outcome TavrixServer::RunClientCommand(std::string_view command) {
    if (const unsigned slow = m_slowMs; slow > 0) {
        std::unique_lock lock(m_stopMutex);
        m_stopChanged.wait_for(lock, std::chrono::milliseconds(slow),
                               [this] { return m_stopping; });
    }
    return m_engine.Execute(command);
}

void TavrixServer::Serve(const std::shared_ptr<Connection>& connection, bool refused) {
    std::string frame;
    while (connection->socket.RecvFrame(frame, kTavrixMaxFrame)) {
        if (frame.starts_with(kTavrixControl) &&
            (frame.size() == kTavrixControl.size() || frame[kTavrixControl.size()] == '\0')) {
            TavrixControlContext context{*this};
            const SimControlResult result = TavrixRunControl(context, SplitControl(frame));
            const bool sent =
                Send(*connection,
                     std::string(result.ok ? kTavrixControlOk : kTavrixControlError) + result.text);
            if (context.stopAfterAnswer) Stop();
            if (!sent) break;
            continue;
        }
        if (refused) break;
        if (frame.starts_with(kTavrixCommand)) {
            const auto outcome =
                RunClientCommand(std::string_view(frame).substr(kTavrixCommand.size()));
            const bool sent = Send(*connection, std::string(kTavrixResult) + outcome.result);
            if (outcome.exit) Stop();
            if (!sent) break;
            continue;
        }
        if (frame == kTavrixSubscribe) {
            // Marked under the send lock, so no event can overtake the confirmation.
            std::lock_guard lock(connection->sendMutex);
            // A subscriber that stops reading must not stall every other one: its sends
            // give up after a while and it is dropped (see Fire).
            connection->socket.SetSendTimeout(kSubscriberSendTimeoutMs);
            connection->subscriber = true;
            if (!connection->socket.SendFrame(kTavrixSubscribed)) break;
            continue;
        }
        // Anything else is not our protocol: this connection ends, the server stays.
        m_engine.RejectFrame("malformed frame", frame);
        break;
    }
    Close(connection);
}

size_t TavrixServer::Fire(const std::string& text) {
    const std::string frame = std::string(kTavrixEvent) + text;
    size_t reached = 0;
    std::lock_guard lock(m_connectionsMutex);
    for (auto& connection : m_connections) {
        if (!connection->subscriber) continue;
        std::lock_guard sendLock(connection->sendMutex);
        if (!connection->subscriber) continue;
        if (connection->socket.SendFrame(frame)) {
            ++reached;
        } else {
            // A part of the frame may have gone out: the connection cannot be used again.
            connection->subscriber = false;
            connection->socket.Shutdown();
        }
    }
    return reached;
}
