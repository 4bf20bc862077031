#include "sim/tavrix/server.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ipc/runtimedir.h"
#include "platform/tavrix/wire.h"
#include "sim/tavrix/control.h"

namespace {

using namespace std::chrono_literals;

// What may wait for one client before it is given up. The events are shared between the
// outboxes, so the bytes bound the memory of all of them together about as much as of one.
// An answer waits while the outbox is that full, for as long as a started frame may take.
constexpr IpcOutbox::Limits kOutboxLimits{4 * 1024 * 1024, 4096, 4 * 1024 * 1024, 5000ms};
// A control answer longer than this goes out in pieces of this size.
constexpr size_t kControlPiece = 512 * 1024;
// How long the answer of an [exit()] may take to go out before the server ends.
constexpr auto kExitAnswerWait = 5000ms;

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

void ReportDrop(const IpcOutbox::Drop& drop) {
    std::fprintf(stderr,
                 "tavrix-sim: dropped a subscriber that does not read (%zu frames, %zu bytes "
                 "waiting)\n",
                 drop.frames, drop.bytes);
}

}  // namespace

// One client: its commands, control requests and subscription.
class TavrixServer::Session : public IpcSession {
public:
    Session(TavrixServer& server, IpcConnection& connection, bool refused)
        : m_server(server), m_connection(connection), m_refused(refused) {}

    bool OnFrame(std::string& frame) override {
        IpcOutbox& outbox = m_connection.Outbox();
        if (frame.starts_with(kTavrixControl) &&
            (frame.size() == kTavrixControl.size() || frame[kTavrixControl.size()] == '\0')) {
            TavrixControlContext context{m_server};
            const SimControlResult result = TavrixRunControl(context, SplitControl(frame));
            const bool sent = SendControlAnswer(result.ok, result.text);
            if (context.stopAfterAnswer) StopAfterAnswer();
            return sent;
        }
        // A refused client may still send control requests, so `ctl refuse off` reaches us.
        if (m_refused) return false;
        if (frame.starts_with(kTavrixCommand)) {
            const auto outcome =
                m_server.RunClientCommand(std::string_view(frame).substr(kTavrixCommand.size()));
            const bool sent = outbox.Reply(std::string(kTavrixResult) + outcome.result);
            if (outcome.exit) StopAfterAnswer();
            return sent;
        }
        if (frame == kTavrixSubscribe) {
            // The confirmation is queued before the connection counts as a subscriber, so
            // no event can overtake it.
            if (outbox.Post(std::string(kTavrixSubscribed)) != IpcOutbox::Push::kQueued)
                return false;
            m_subscriber = true;
            return true;
        }
        // Anything else is not our protocol: this connection ends, the server stays.
        m_server.m_engine.RejectFrame("malformed frame", frame);
        return false;
    }

    bool Subscriber() const { return m_subscriber; }

private:
    // Sends the answer of a control request, one frame or, when it is long, several. A long
    // listing goes out in pieces, so no frame is beyond what a client reads and no listing
    // is too long to be shown.
    bool SendControlAnswer(bool ok, const std::string& text) {
        IpcOutbox& outbox = m_connection.Outbox();
        size_t pos = 0;
        if (ok) {
            for (; text.size() - pos > kControlPiece; pos += kControlPiece) {
                if (!outbox.Reply(std::string(kTavrixControlMore) +
                                  text.substr(pos, kControlPiece))) {
                    return false;
                }
            }
        }
        return outbox.Reply(std::string(ok ? kTavrixControlOk : kTavrixControlError) +
                            text.substr(pos));
    }

    // The server ends once the answer that asked for it is out, so its client reads it.
    void StopAfterAnswer() {
        m_connection.Outbox().WaitSent(kExitAnswerWait);
        m_server.Stop();
    }

    TavrixServer& m_server;
    IpcConnection& m_connection;
    const bool m_refused;
    std::atomic<bool> m_subscriber{false};
};

TavrixServer::TavrixServer(TavrixEngine& engine)
    : m_engine(engine),
      m_server(
          m_listener, IpcServerLimits{kTavrixMaxFrame, kOutboxLimits},
          [this](IpcConnection& connection) -> std::unique_ptr<IpcSession> {
              // The greeting goes out before the connection's first frame is read.
              const bool refused = m_refusing;
              connection.Outbox().Post(std::string(refused ? kTavrixRefused : kTavrixGreeting));
              return std::make_unique<Session>(*this, connection, refused);
          },
          ReportDrop) {}

TavrixServer::~TavrixServer() {
    m_server.RequestStop();
}

bool TavrixServer::Listen(std::string* error) {
    const std::string path = IpcEndpointPath(kTavrixEndpointName, error);
    if (path.empty()) return false;
    return m_listener.Listen(path, error);
}

void TavrixServer::Run() {
    m_server.Run();
}

void TavrixServer::Stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_stopping = true;
    }
    m_stopChanged.notify_all();
    m_server.RequestStop();
}

TavrixEngine::Outcome TavrixServer::RunClientCommand(std::string_view command) {
    if (const unsigned slow = m_slowMs; slow > 0) {
        std::unique_lock lock(m_mutex);
        m_stopChanged.wait_for(lock, std::chrono::milliseconds(slow),
                               [this] { return m_stopping; });
    }
    return m_engine.Execute(command);
}

size_t TavrixServer::Fire(const std::string& text) {
    const auto frame = std::make_shared<const std::string>(std::string(kTavrixEvent) + text);
    size_t reached = 0;
    // Nothing here waits for a client, it only queues, so the list is held for a moment.
    m_server.ForEach([&](IpcConnection& connection) {
        if (!static_cast<Session&>(connection.Session()).Subscriber()) return;
        if (connection.Outbox().Post(frame) == IpcOutbox::Push::kQueued) ++reached;
    });
    return reached;
}
