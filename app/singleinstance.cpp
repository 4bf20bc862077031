#include "app/singleinstance.h"

#include <cstdint>

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include "platform/ipc/runtimedir.h"

namespace {

// The requests on the endpoint, each a frame of platform/ipc: a 32-bit little-endian
// length, then the text.
const QByteArray kShow = QByteArrayLiteral("show");
const QByteArray kShown = QByteArrayLiteral("shown");
// A frame longer than any request ends the connection.
constexpr uint32_t kMaxFrame = 64;
// A peer that has not finished its request by then is dropped.
constexpr int kRequestTimeoutMs = 2000;

QByteArray Frame(const QByteArray& payload) {
    const auto n = static_cast<uint32_t>(payload.size());
    QByteArray frame;
    frame.append(static_cast<char>(n & 0xFF));
    frame.append(static_cast<char>((n >> 8) & 0xFF));
    frame.append(static_cast<char>((n >> 16) & 0xFF));
    frame.append(static_cast<char>((n >> 24) & 0xFF));
    frame.append(payload);
    return frame;
}

// Takes one complete frame from the front of buffer; false while it is incomplete, and
// *tooLong when its length is beyond the limit.
bool TakeFrame(QByteArray& buffer, QByteArray& payload, bool* tooLong) {
    *tooLong = false;
    if (buffer.size() < 4) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.constData());
    const uint32_t n = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    if (n > kMaxFrame) {
        *tooLong = true;
        return false;
    }
    if (static_cast<uint32_t>(buffer.size()) < 4 + n) return false;
    payload = buffer.mid(4, static_cast<qsizetype>(n));
    buffer.remove(0, static_cast<qsizetype>(4 + n));
    return true;
}

}  // namespace

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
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
    const QString path = QString::fromLocal8Bit(endpoint.c_str());

    // The lock decides between starts that look at the endpoint at the same time. A lock
    // whose owner has died is stale at once and taken over.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
        if (error) *error = endpoint + ".lock: cannot be locked";
        return Claim::Unavailable;
    }
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
            probe.abort();
            lock.unlock();
            AskToShow(path);
            return Claim::Second;
        }
    }
    // Nobody serves the endpoint: a socket file there is left by an instance that ended
    // without removing it.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        if (error) *error = endpoint + ": " + m_server.errorString().toStdString();
        return Claim::Unavailable;
    }
    return Claim::First;
}

bool CSingleInstance::AskToShow(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(Frame(kShow));
    if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return false;
    // The answer tells that the request arrived; an instance that is busy may answer late,
    // and this start ends all the same.
    QByteArray buffer;
    QByteArray payload;
    bool tooLong = false;
    while (!TakeFrame(buffer, payload, &tooLong)) {
        if (tooLong || !socket.waitForReadyRead(kAnswerTimeoutMs)) return false;
        buffer.append(socket.readAll());
    }
    return payload == kShown;
}

void CSingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            QByteArray payload;
            bool tooLong = false;
            while (TakeFrame(*buffer, payload, &tooLong)) {
                if (payload == kShow) {
                    socket->write(Frame(kShown));
                    socket->flush();
                    emit showRequested();
                }
            }
            if (tooLong) socket->abort();
        });
    }
}
