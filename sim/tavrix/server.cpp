#include "sim/tavrix/server.h"

#include <chrono>
#include <cstdio>

#include "platform/ipc/runtimedir.h"
#include "platform/tavrix/wire.h"
#include "sim/tavrix/control.h"

namespace {

// What may wait for one subscriber before it is given up. The events are shared between
// the queues, so the bytes bound the memory of all queues together about as much as of one.
constexpr size_t kSubscriberQueueFrames = 4096;
constexpr size_t kSubscriberQueueBytes = 4 * 1024 * 1024;
// A control answer longer than this goes out in pieces of this size.
constexpr size_t kControlPiece = 512 * 1024;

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

TavrixServer::Connection::Connection() : queue(kSubscriberQueueFrames, kSubscriberQueueBytes) {}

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
    // Closing the listener wakes the blocked Accept. Connecting to our own endpoint would
    // do that too, but not once the endpoint file is gone, and a signal must always stop us.
    m_listener.Close();
}

void TavrixServer::Close(const std::shared_ptr<Connection>& connection) {
    {
        std::lock_guard lock(m_connectionsMutex);
        m_connections.remove(connection);
    }
    // No event and no stop reaches the connection any more. Its writer may be blocked in a
    // send to a peer that does not read: the shutdown wakes it, then the descriptor may go.
    connection->subscriber = false;
    connection->queue.Close();
    connection->socket.Shutdown();
    if (connection->writer.joinable()) connection->writer.join();
    connection->socket.Close();
}

bool TavrixServer::Send(Connection& connection, std::string frame) {
    std::lock_guard lock(connection.sendMutex);
    if (!connection.subscriber) return connection.socket.SendFrame(frame);
    switch (connection.queue.Add(std::make_shared<const std::string>(std::move(frame)))) {
        case TavrixFrameQueue::Push::Queued:
            return true;
        case TavrixFrameQueue::Push::Full:
            Drop(connection);
            return false;
        case TavrixFrameQueue::Push::Closed:
            return false;
    }
    return false;
}

bool TavrixServer::SendControlAnswer(Connection& connection, bool ok, const std::string& text) {
    // A long listing goes out in pieces, so no frame is beyond what a client reads and no
    // listing is too long to be shown.
    size_t pos = 0;
    if (ok) {
        for (; text.size() - pos > kControlPiece; pos += kControlPiece) {
            if (!Send(connection,
                      std::string(kTavrixControlMore) + text.substr(pos, kControlPiece))) {
                return false;
            }
        }
    }
    return Send(connection,
                std::string(ok ? kTavrixControlOk : kTavrixControlError) + text.substr(pos));
}

bool TavrixServer::Subscribe(Connection& connection) {
    std::lock_guard lock(connection.sendMutex);
    if (!connection.subscriber) {
        // The confirmation is queued before the connection counts as a subscriber, so no
        // event can overtake it.
        connection.queue.Add(std::make_shared<const std::string>(kTavrixSubscribed));
        connection.writer = std::thread([&connection] { Write(connection); });
        connection.subscriber = true;
        return true;
    }
    return connection.queue.Add(std::make_shared<const std::string>(kTavrixSubscribed)) ==
           TavrixFrameQueue::Push::Queued;
}

void TavrixServer::Write(Connection& connection) {
    while (const TavrixFrameQueue::Frame frame = connection.queue.Take()) {
        if (!connection.socket.SendFrame(*frame)) {
            // Part of the frame may have gone out: the connection cannot be used again.
            connection.queue.Close();
            connection.socket.Shutdown();
            return;
        }
    }
}

void TavrixServer::Drop(Connection& connection) {
    const size_t frames = connection.queue.Frames();
    const size_t bytes = connection.queue.Bytes();
    if (!connection.queue.Close()) return;
    std::fprintf(stderr,
                 "tavrix-sim: dropped a subscriber that does not read (%zu frames, %zu bytes "
                 "waiting)\n",
                 frames, bytes);
    // The connection's own thread sees the end and closes it.
    connection.socket.Shutdown();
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
            const bool sent = SendControlAnswer(*connection, result.ok, result.text);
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
            if (!Subscribe(*connection)) break;
            continue;
        }
        // Anything else is not our protocol: this connection ends, the server stays.
        m_engine.RejectFrame("malformed frame", frame);
        break;
    }
    Close(connection);
}

size_t TavrixServer::Fire(const std::string& text) {
    const auto frame = std::make_shared<const std::string>(std::string(kTavrixEvent) + text);
    size_t reached = 0;
    // Nothing here waits for a client, it only queues, so the lock is held for a moment.
    std::lock_guard lock(m_connectionsMutex);
    for (auto& connection : m_connections) {
        if (!connection->subscriber) continue;
        switch (connection->queue.Add(frame)) {
            case TavrixFrameQueue::Push::Queued:
                ++reached;
                break;
            case TavrixFrameQueue::Push::Full:
                Drop(*connection);
                break;
            case TavrixFrameQueue::Push::Closed:
                break;
        }
    }
    return reached;
}
