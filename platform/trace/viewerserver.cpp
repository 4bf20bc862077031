#include "platform/trace/viewerserver.h"

#include <chrono>
#include <memory>
#include <string>

#include "platform/trace/linebuilder.h"

namespace {

// A sender waits for each answer, so what waits for it is one small frame; a sender that
// stops reading its answers gives up its connection after the send timeout instead of
// holding a thread for ever.
constexpr IpcOutbox::Limits kOutboxLimits{kViewerMaxFrame, 1024, kViewerMaxFrame,
                                          std::chrono::milliseconds(CViewerServer::kSendTimeoutMs)};

}  // namespace

// One trace link: its requests, and the line it is writing.
class CViewerServer::Session : public IpcSession {
public:
    Session(const CViewerServer& server, IpcConnection& connection)
        : m_server(server), m_connection(connection), m_lines(server.m_sink) {}

    bool OnFrame(std::string& frame) override {
        ViewerRequest request;
        // A peer that speaks something else is not a trace link: end the connection.
        if (!ViewerDecodeRequest(frame, request)) return false;
        return m_connection.Outbox().Reply(ViewerEncodeAnswer(m_server.Handle(request, m_lines)));
    }

    void OnEnd() override { m_lines.Finish(); }

private:
    const CViewerServer& m_server;
    IpcConnection& m_connection;
    CLineBuilder m_lines;
};

CViewerServer::CViewerServer(IpcListener& listener, LineSink sink, bool takeCopyData)
    : m_sink(std::move(sink)),
      m_takeCopyData(takeCopyData),
      m_server(
          listener, IpcServerLimits{kViewerMaxFrame, kOutboxLimits},
          [this](IpcConnection& connection) {
              return std::make_unique<Session>(*this, connection);
          },
          // The answers wait in the outbox only as long as a sender keeps reading them, so
          // a sender that stops is given up without a word, as a send that timed out was.
          nullptr) {}

CViewerServer::~CViewerServer() {
    Stop();
}

void CViewerServer::Start() {
    m_server.Start();
}

void CViewerServer::Stop() {
    m_server.Stop();
}

int64_t CViewerServer::Handle(const ViewerRequest& request, CLineBuilder& lines) const {
    if (request.kind == ViewerRequestKind::kCopyData) {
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
