#include "app/singleinstance.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMetaObject>
#include <QString>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/server.h"
#include "platform/ipc/unixsocket.h"

namespace {

// The requests on the endpoint, each a frame of platform/ipc.
constexpr std::string_view kShow = "show";
constexpr std::string_view kShown = "shown";
// The answer is the station's state as StationStatusEncode writes it.
constexpr std::string_view kStatus = "status";
// A frame longer than any request ends the connection.
constexpr size_t kMaxFrame = 64;
// A peer that has begun a request and not finished it by then is dropped.
constexpr unsigned kRequestTimeoutMs = 1000;
// Only a few short answers ever wait for a peer, the state the longest of them.
constexpr size_t kMaxAnswer = kStationStatusMaxBytes;
constexpr IpcOutbox::Limits kOutboxLimits{2 * (kMaxAnswer + 4), 16, kMaxAnswer + 4,
                                          std::chrono::milliseconds(kRequestTimeoutMs)};

}  // namespace

// One later start: its requests to show the window.
class CSingleInstance::Session : public IpcSession {
public:
    Session(CSingleInstance& instance, IpcConnection& connection)
        : m_instance(instance), m_connection(connection) {}

    bool OnFrame(std::string& frame) override {
        // One request a connection: the answer still goes out, then the connection ends, so
        // starts that come one after another never hold a connection of the instance.
        if (frame == kStatus) {
            // The board's lock guards a copy of one small record: the answer waits on
            // nothing else.
            const StationStatus status =
                m_instance.m_pStatusBoard ? m_instance.m_pStatusBoard->Read() : StationStatus{};
            m_connection.Outbox().Reply(StationStatusEncode(status));
            return false;
        }
        if (frame != kShow) return false;
        m_connection.Outbox().Reply(std::string(kShown));
        // The signal is raised on the instance's own thread, where its receivers live.
        CSingleInstance* instance = &m_instance;
        QMetaObject::invokeMethod(
            instance, [instance] { emit instance->showRequested(); }, Qt::QueuedConnection);
        return false;
    }

private:
    CSingleInstance& m_instance;
    IpcConnection& m_connection;
};

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance() {
    Release();
}

std::string CSingleInstance::EndpointName(const std::string& caption) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(caption.data(), static_cast<qsizetype>(caption.size())),
                                 QCryptographicHash::Sha256);
    return "morlec-" + digest.left(16).toHex().toStdString();
}

CSingleInstance::Claim CSingleInstance::ClaimOrShow(const std::string& caption,
                                                    std::string* error) {
    m_caption = caption;
    switch (Serve(caption, error)) {
        case Outcome::kServing:
            return Claim::kFirst;
        case Outcome::kHeldElsewhere:
            // The lock's holder runs, whether it answers or not: this start ends either way,
            // and never replaces its endpoint.
            if (!AskToShow(m_path)) {
                std::fprintf(stderr,
                             "morlec: another instance runs for \"%s\" and did not answer; this "
                             "start ends\n",
                             caption.c_str());
            }
            m_path.clear();
            return Claim::kSecond;
        case Outcome::kUnavailable:
            m_reportedUnavailable = true;
            break;
    }
    return Claim::kUnavailable;
}

bool CSingleInstance::TakeProject(const std::string& caption) {
    if (caption == m_caption && m_server) return true;
    if (caption != m_caption) {
        Release();
        m_caption = caption;
        m_reportedUnavailable = false;
    }
    std::string error;
    switch (Serve(caption, &error)) {
        case Outcome::kServing:
            m_reportedUnavailable = false;
            return true;
        case Outcome::kHeldElsewhere:
            m_path.clear();
            return false;
        case Outcome::kUnavailable:
            if (!m_reportedUnavailable) {
                std::fprintf(stderr,
                             "morlec: the single-instance test for \"%s\" is not possible: %s; "
                             "nothing is forwarded for it until it is\n",
                             caption.c_str(), error.c_str());
                m_reportedUnavailable = true;
            }
            return false;
    }
    return false;
}

CSingleInstance::Outcome CSingleInstance::Serve(const std::string& caption, std::string* error) {
    std::string why;
    m_path = IpcEndpointPath(EndpointName(caption), &why);
    if (m_path.empty()) {
        if (error) *error = why;
        return Outcome::kUnavailable;
    }
    // The endpoint's lock decides between starts that look at it at the same time, and
    // between a start and a live instance that cannot answer. A socket file left by an
    // instance that ended without removing it is replaced by the lock's new holder.
    auto listener = std::make_unique<IpcListener>();
    IpcListenFailure failure = IpcListenFailure::kNone;
    if (!listener->Listen(m_path, &why, &failure)) {
        if (failure == IpcListenFailure::kServed) {
            return Outcome::kHeldElsewhere;
        }
        if (error) *error = why;
        m_path.clear();
        return Outcome::kUnavailable;
    }
    m_listener = std::move(listener);
    m_server = std::make_unique<IpcServer>(
        *m_listener,
        IpcServerLimits{kMaxFrame, kOutboxLimits, kMaxConnections, kRequestTimeoutMs,
                        kIdleTimeoutMs},
        [this](IpcConnection& connection) { return std::make_unique<Session>(*this, connection); },
        nullptr);
    m_server->Start();
    return Outcome::kServing;
}

void CSingleInstance::Release() {
    // The server goes before its listener, which removes the socket and lock files.
    m_server.reset();
    m_listener.reset();
    m_path.clear();
}

bool CSingleInstance::AskToShow(const std::string& path) {
    // A stopped or hung instance with a full backlog lets the connect wait: not for longer.
    IpcSocket socket = IpcConnect(path, nullptr, kConnectTimeoutMs);
    if (!socket.IsValid()) return false;
    if (!socket.SendFrame(kShow)) return false;
    // The answer tells that the request arrived; an instance that is busy may answer late,
    // and this start ends all the same.
    socket.SetReceiveTimeout(kAnswerTimeoutMs);
    std::string answer;
    return socket.RecvFrame(answer, kMaxFrame) && answer == kShown;
}

bool CSingleInstance::AskStatus(const std::string& caption, std::string& answer,
                                StatusNoAnswer& why) {
    const std::string path = IpcEndpointPath(EndpointName(caption));
    // Without a runtime folder no instance can serve its endpoint.
    why = StatusNoAnswer::kNotRunning;
    if (path.empty()) return false;
    IpcSocket socket = IpcConnect(path, nullptr, kStatusConnectTimeoutMs);
    if (!socket.IsValid()) {
        // Someone listens whose backlog is full: an instance that is stopped or hung.
        if (IpcEndpointListened(path)) why = StatusNoAnswer::kSilent;
        return false;
    }
    why = StatusNoAnswer::kSilent;
    if (!socket.SendFrame(kStatus)) return false;
    socket.SetReceiveTimeout(kStatusAnswerTimeoutMs);
    socket.SetFrameDeadline(kStatusFrameTimeoutMs);
    IpcRecvFailure failure = IpcRecvFailure::kNone;
    if (!socket.RecvFrame(answer, kMaxAnswer, &failure)) {
        if (failure == IpcRecvFailure::kTooLarge) why = StatusNoAnswer::kUnreadable;
        return false;
    }
    return true;
}
