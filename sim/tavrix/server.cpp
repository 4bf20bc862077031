#include "sim/tavrix/server.h"

#include <charconv>
#include <chrono>

#include "platform/ipc/runtimedir.h"
#include "platform/tavrix/wire.h"
#include "platform/text/latin1.h"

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
        ReapFinished();
        auto connection = std::make_unique<Connection>();
        connection->socket = std::move(socket);
        Connection& added = *connection;
        std::lock_guard lock(m_connectionsMutex);
        m_connections.push_back(std::move(connection));
        added.thread = std::thread([this, &added, refused] { Serve(added, refused); });
    }
    m_listener.Close();
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_connectionsMutex);
        for (auto& connection : m_connections) connection->socket.Shutdown();
        connections.swap(m_connections);
    }
    for (auto& connection : connections) connection->thread.join();
}

void TavrixServer::Stop() {
    {
        std::lock_guard lock(m_stopMutex);
        if (m_stopping) return;
        m_stopping = true;
    }
    m_stopChanged.notify_all();
    // Accept blocks until a client comes: be that client.
    IpcConnect(m_path);
}

void TavrixServer::ReapFinished() {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(m_connectionsMutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            auto next = std::next(it);
            if ((*it)->done) finished.splice(finished.end(), m_connections, it);
            it = next;
        }
    }
    for (auto& connection : finished) connection->thread.join();
}

bool TavrixServer::Send(Connection& connection, const std::string& frame) {
    std::lock_guard lock(connection.sendMutex);
    return connection.socket.SendFrame(frame);
}

void TavrixServer::Serve(Connection& connection, bool refused) {
    {
        std::string frame;
        while (connection.socket.RecvFrame(frame, kTavrixMaxFrame)) {
            if (frame.starts_with(kTavrixControl) &&
                (frame.size() == kTavrixControl.size() || frame[kTavrixControl.size()] == '\0')) {
                bool ok = false;
                bool stop = false;
                const std::string output = Control(SplitControl(frame), &ok, &stop);
                const bool sent = Send(
                    connection, std::string(ok ? kTavrixControlOk : kTavrixControlError) + output);
                if (stop) Stop();
                if (!sent) break;
                continue;
            }
            if (refused) break;
            if (frame.starts_with(kTavrixCommand)) {
                if (const unsigned slow = m_slowMs; slow > 0) {
                    std::unique_lock lock(m_stopMutex);
                    m_stopChanged.wait_for(lock, std::chrono::milliseconds(slow),
                                           [this] { return m_stopping; });
                }
                const auto outcome =
                    m_engine.Execute(std::string_view(frame).substr(kTavrixCommand.size()));
                const bool sent = Send(connection, std::string(kTavrixResult) + outcome.result);
                if (outcome.exit) Stop();
                if (!sent) break;
                continue;
            }
            if (frame == kTavrixSubscribe) {
                // Marked under the send lock, so no event can overtake the confirmation.
                std::lock_guard lock(connection.sendMutex);
                // A subscriber that stops reading must not stall every other one: its sends
                // give up after a while and it is dropped (see Fire).
                connection.socket.SetSendTimeout(kSubscriberSendTimeoutMs);
                connection.subscriber = true;
                if (!connection.socket.SendFrame(kTavrixSubscribed)) break;
                continue;
            }
            // Anything else is not our protocol: this connection ends, the server stays.
            m_engine.RejectFrame("malformed frame", frame);
            break;
        }
    }
    connection.subscriber = false;
    connection.done = true;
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

std::string TavrixServer::Control(const std::vector<std::string>& args, bool* ok, bool* stop) {
    *ok = false;
    const std::string command = args.empty() ? "" : args[0];
    const size_t count = args.size();
    for (const std::string& arg : args) {
        if (!TextIsUtf8(arg)) return "arguments must be UTF-8";
    }
    if (command == "ack" && (count == 3 || count == 4)) {
        std::string error;
        const auto event =
            m_engine.Acknowledge(args[1], args[2], count == 4 ? args[3] : "", &error);
        if (!event) return error;
        const size_t reached = Fire(*event);
        *ok = true;
        return *event + " sent to " + std::to_string(reached) + " subscriber(s)\n";
    }
    if (command == "event" && count == 2) {
        const size_t reached = Fire(args[1]);
        *ok = true;
        return "sent to " + std::to_string(reached) + " subscriber(s)\n";
    }
    if (command == "calls" && count == 1) {
        *ok = true;
        return m_engine.CallList();
    }
    if (command == "journal" && count == 1) {
        *ok = true;
        return m_engine.JournalText();
    }
    if (command == "reload" && count == 1) {
        std::string error;
        *ok = m_engine.Reload(&error);
        return *ok ? "recipient table reread\n" : error;
    }
    if (command == "refuse" && count == 2 && (args[1] == "on" || args[1] == "off")) {
        m_refusing = args[1] == "on";
        *ok = true;
        return "refusing " + args[1] + "\n";
    }
    if (command == "slow" && count == 2) {
        unsigned ms = 0;
        const char* last = args[1].data() + args[1].size();
        auto [ptr, ec] = std::from_chars(args[1].data(), last, ms);
        if (args[1].empty() || ec != std::errc() || ptr != last) return "slow expects milliseconds";
        m_slowMs = ms;
        *ok = true;
        return "answers after " + std::to_string(ms) + " ms\n";
    }
    if (command == "stop" && count == 1) {
        *stop = true;
        *ok = true;
        return "stopping\n";
    }
    return "unknown control command or wrong arguments: " + command;
}
