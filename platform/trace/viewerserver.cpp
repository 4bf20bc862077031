#include "platform/trace/viewerserver.h"

#include <string>

#include "platform/trace/linebuilder.h"

CViewerServer::~CViewerServer() {
    Stop();
}

void CViewerServer::Start() {
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

void CViewerServer::Stop() {
    if (m_acceptor.joinable()) {
        m_stopping = true;
        // Closing the listener wakes the blocked accept. Connecting to the endpoint instead
        // could reach another server that owns it by now and never wake ours.
        m_listener.Close();
        m_acceptor.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& client : m_clients) client->socket.Shutdown();
    }
    m_threads.JoinAll();
}

void CViewerServer::AcceptLoop() {
    while (!m_stopping) {
        IpcSocket socket = m_listener.Accept();
        if (m_stopping || !socket.IsValid()) break;
        auto client = std::make_shared<Client>();
        client->socket = std::move(socket);
        // A sender that stops reading its answers gives up its connection instead of holding
        // a thread for ever.
        client->socket.SetSendTimeout(kSendTimeoutMs);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_clients.push_back(client);
        }
        m_threads.Start([this, client] { Serve(client); });
    }
}

void CViewerServer::Serve(const std::shared_ptr<Client>& client) {
    CLineBuilder lines(m_sink);
    std::string payload;
    while (client->socket.RecvFrame(payload, kViewerMaxFrame)) {
        ViewerRequest request;
        // A peer that speaks something else is not a trace link: end the connection.
        if (!ViewerDecodeRequest(payload, request)) break;
        if (!client->socket.SendFrame(ViewerEncodeAnswer(Handle(request, lines)))) break;
    }
    lines.Finish();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.remove(client);
    }
    // Stop no longer reaches this connection, so it is closed here, at once: its peer sees
    // the end without waiting for another client.
    client->socket.Close();
}

int64_t CViewerServer::Handle(const ViewerRequest& request, CLineBuilder& lines) const {
    if (request.kind == ViewerRequestKind::CopyData) {
        if (!m_takeCopyData || request.dataKind != kVeskCopyDataText) return 0;
        lines.Add(request.data);
        return 1;
    }
    if (request.message != kVeskTraceMessage) return 0;
    const auto value = static_cast<uint32_t>(request.lparam);
    switch (request.wparam) {
        case kVeskCodeConnect:
            return 1;
        case kVeskCodeCommand:
            if (value != kVeskCommandNewBlock) return 0;
            lines.NewBlock();
            return 1;
        case kVeskCodeChar:
            lines.AddChar(static_cast<char>(value & 0xFF));
            return 1;
        default:
            return 0;
    }
}
