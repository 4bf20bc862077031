#include "app/singleinstance.h"

#include <chrono>
#include <cstdint>

#include <QByteArray>
#include <QCryptographicHash>
#include <QLockFile>
#include <QMetaObject>
#include <QString>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/server.h"
#include "platform/ipc/unixsocket.h"

namespace {

// The requests on the endpoint, each a frame of platform/ipc.
constexpr std::string_view kShow = "show";
constexpr std::string_view kShown = "shown";
// A frame longer than any request ends the connection.
constexpr size_t kMaxFrame = 64;
// A peer that has begun a request and not finished it by then is dropped.
constexpr unsigned kRequestTimeoutMs = 2000;
// Only a few short answers ever wait for a peer.
constexpr IpcOutbox::Limits kOutboxLimits{4096, 16, 4096,
                                          std::chrono::milliseconds(kRequestTimeoutMs)};

}  // namespace

// One later start: its requests to show the window.
class CSingleInstance::Session : public IpcSession {
public:
    Session(CSingleInstance& instance, IpcConnection& connection)
        : m_instance(instance), m_connection(connection) {}

    bool OnFrame(std::string& frame) override {
        if (frame != kShow) return true;
        if (!m_connection.Outbox().Reply(std::string(kShown))) return false;
        // The signal is raised on the instance's own thread, where its receivers live.
        CSingleInstance* instance = &m_instance;
        QMetaObject::invokeMethod(
            instance, [instance] { emit instance->showRequested(); }, Qt::QueuedConnection);
        return true;
    }

private:
    CSingleInstance& m_instance;
    IpcConnection& m_connection;
};

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance() {
    m_server.reset();
    m_listener.reset();
}

std::string CSingleInstance::EndpointName(const std::string& caption) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(caption.data(), static_cast<qsizetype>(caption.size())),
                                 QCryptographicHash::Sha256);
    return "morlec-" + digest.left(16).toHex().toStdString();
}

CSingleInstance::Claim CSingleInstance::ClaimOrShow(const std::string& caption,
                                                    std::string* error) {
    std::string why;
    const std::string endpoint = IpcEndpointPath(EndpointName(caption), &why);
    if (endpoint.empty()) {
        if (error) *error = why;
        return Claim::Unavailable;
    }

    // The lock decides between starts that look at the endpoint at the same time. A lock
    // whose owner has died is stale at once and taken over. It is not the endpoint's own
    // lock ("<endpoint>.lock"), which the listener holds for as long as it serves.
    QLockFile lock(QString::fromLocal8Bit(endpoint.c_str()) + QStringLiteral(".claim"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
        if (error) *error = endpoint + ".claim: cannot be locked";
        return Claim::Unavailable;
    }
    if (IpcConnect(endpoint).IsValid()) {
        lock.unlock();
        AskToShow(endpoint);
        return Claim::Second;
    }
    // Nobody serves the endpoint: a socket file there is left by an instance that ended
    // without removing it, and the listener replaces it.
    auto listener = std::make_unique<IpcListener>();
    if (!listener->Listen(endpoint, &why)) {
        if (error) *error = why;
        return Claim::Unavailable;
    }
    m_listener = std::move(listener);
    m_server = std::make_unique<IpcServer>(
        *m_listener,
        IpcServerLimits{kMaxFrame, kOutboxLimits, IpcListener::kDefaultMaxConnections,
                        kRequestTimeoutMs},
        [this](IpcConnection& connection) { return std::make_unique<Session>(*this, connection); },
        nullptr);
    m_server->Start();
    return Claim::First;
}

bool CSingleInstance::AskToShow(const std::string& path) {
    IpcSocket socket = IpcConnect(path);
    if (!socket.IsValid()) return false;
    socket.SetSendTimeout(kConnectTimeoutMs);
    if (!socket.SendFrame(kShow)) return false;
    // The answer tells that the request arrived; an instance that is busy may answer late,
    // and this start ends all the same.
    socket.SetReceiveTimeout(kAnswerTimeoutMs);
    std::string answer;
    return socket.RecvFrame(answer, kMaxFrame) && answer == kShown;
}
