#include "platform/ipc/server.h"

#include <utility>

IpcServer::IpcServer(IpcListener& listener, const IpcServerLimits& limits, SessionMaker makeSession,
                     IpcOutbox::DropReport report)
    : m_listener(listener),
      m_limits(limits),
      m_makeSession(std::move(makeSession)),
      m_report(std::move(report)) {
    m_listener.SetMaxConnections(limits.maxConnections);
    m_listener.SetFrameDeadline(limits.frameDeadlineMs);
}

IpcServer::~IpcServer() {
    Stop();
}

void IpcServer::Start() {
    m_runner = std::thread([this] { Run(); });
}

void IpcServer::RequestStop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_listener.Close();
}

void IpcServer::Stop() {
    RequestStop();
    if (m_runner.joinable()) m_runner.join();
}

void IpcServer::Run() {
    for (;;) {
        IpcSocket socket = m_listener.Accept();
        if (!socket.IsValid()) break;
        if (m_limits.idleTimeoutMs > 0) socket.SetReceiveTimeout(m_limits.idleTimeoutMs);
        auto connection = std::make_shared<IpcConnection>(
            std::move(socket), std::make_shared<IpcOutbox>(m_limits.outbox, m_report));
        connection->m_session = m_makeSession(*connection);
        if (!connection->m_session) continue;
        bool listed = false;
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopping) {
                m_connections.push_back(connection);
                listed = true;
            }
        }
        if (!listed) {
            // Stopped meanwhile: the session ends before it has read anything.
            connection->m_session->OnEnd();
            break;
        }
        // The writer starts first, so what the session queued on making (a greeting) goes
        // out while the reading thread is being created.
        IpcConnection* raw = connection.get();
        connection->m_writer = std::thread([raw] { raw->m_outbox->Run(raw->m_socket); });
        m_threads.Start([this, connection] { Serve(connection); });
    }
    m_listener.Close();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto& connection : m_connections) {
            connection->m_outbox->Close();
            connection->m_socket.Shutdown();
        }
    }
    // Each connection leaves the list as it ends, so the threads are joined without the lock.
    m_threads.JoinAll();
}

void IpcServer::Serve(const std::shared_ptr<IpcConnection>& connection) {
    std::string frame;
    while (connection->m_socket.RecvFrame(frame, m_limits.maxFrame)) {
        if (!connection->m_session->OnFrame(frame)) break;
    }
    connection->m_session->OnEnd();
    {
        std::lock_guard lock(m_mutex);
        m_connections.remove(connection);
    }
    // The last answers still go out, but a client that does not read them keeps this thread
    // no longer than it may keep an answer waiting.
    connection->m_outbox->Close();
    connection->m_outbox->WaitSent(m_limits.outbox.replyWait);
    connection->m_socket.Shutdown();
    connection->m_writer.join();
    // Stop no longer reaches this connection, so it is closed here, at once: its peer sees
    // the end without waiting for another client.
    connection->m_socket.Close();
}

void IpcServer::ForEach(const std::function<void(IpcConnection& connection)>& visit) {
    std::lock_guard lock(m_mutex);
    for (auto& connection : m_connections) visit(*connection);
}
