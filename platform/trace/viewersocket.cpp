#include "platform/trace/viewersocket.h"

#include <poll.h>

#include <map>
#include <mutex>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/trace/viewerwire.h"

namespace {

// A viewer that takes longer than this to answer one message is taken as hung: the
// message counts as not delivered and the connection is dropped, so a stuck viewer cannot
// hold the program's threads for ever.
constexpr unsigned kAnswerTimeoutMs = 10000;

}  // namespace

// The lock is held for a whole request and its answer, so the messages of different threads
// never interleave on the wire and each caller waits for the viewer as a synchronous send does.
struct CViewerSocketLink::Link {
    std::mutex m_mutex;
    std::map<std::string, IpcSocket> connections;
};

namespace {

using Link = CViewerSocketLink::Link;

// A viewer never writes unasked, so a connection that is readable or hung up between
// requests belongs to a viewer that has ended.
bool PeerGone(const IpcSocket& socket) {
    pollfd fd{socket.Fd(), POLLIN, 0};
    return ::poll(&fd, 1, 0) != 0;
}

// The live connection to path, made when there is none. Caller holds the link's lock.
IpcSocket* Connection(Link& link, const std::string& path) {
    auto it = link.connections.find(path);
    if (it != link.connections.end()) {
        if (!PeerGone(it->second)) return &it->second;
        link.connections.erase(it);
    }
    IpcSocket socket = IpcConnect(path);
    if (!socket.IsValid()) return nullptr;
    socket.SetReceiveTimeout(kAnswerTimeoutMs);
    return &(link.connections[path] = std::move(socket));
}

intptr_t Exchange(Link& link, const ViewerHandle& viewer, const ViewerRequest& request) {
    if (viewer.empty()) return 0;
    const std::string frame = ViewerEncodeRequest(request);
    std::lock_guard<std::mutex> lock(link.m_mutex);
    // A viewer restarted since the last message leaves a dead connection that only the
    // failing write reveals; the message then goes once over a fresh connection. Nothing
    // was delivered on the dead one, so it cannot arrive twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        IpcSocket* socket = Connection(link, viewer);
        if (!socket) return 0;
        if (!socket->SendFrame(frame)) {
            link.connections.erase(viewer);
            continue;
        }
        std::string payload;
        int64_t answer = 0;
        if (socket->RecvFrame(payload, 64) && ViewerDecodeAnswer(payload, answer))
            return static_cast<intptr_t>(answer);
        link.connections.erase(viewer);
        return 0;
    }
    return 0;
}

}  // namespace

CViewerSocketLink::CViewerSocketLink() : m_link(std::make_unique<Link>()) {}

CViewerSocketLink::~CViewerSocketLink() = default;

// A viewer is a local endpoint of the runtime folder named by its title, and a message is a
// request frame answered by the viewer.
ViewerHandle CViewerSocketLink::Find(const std::string& title) {
    std::string path = IpcEndpointPath(title);
    if (path.empty()) return {};
    std::lock_guard<std::mutex> lock(m_link->m_mutex);
    return Connection(*m_link, path) ? path : ViewerHandle();
}

intptr_t CViewerSocketLink::SendMessage(const ViewerHandle& viewer, uint32_t message,
                                        uintptr_t wparam, intptr_t lparam) {
    ViewerRequest request;
    request.kind = ViewerRequestKind::kMessage;
    request.message = message;
    request.wparam = wparam;
    request.lparam = lparam;
    return Exchange(*m_link, viewer, request);
}

intptr_t CViewerSocketLink::SendCopyData(const ViewerHandle& viewer, uintptr_t wparam,
                                         uintptr_t dataKind, const void* data, uint32_t size) {
    if (size > kViewerMaxFrame - kViewerCopyDataHeader || (size > 0 && !data)) return 0;
    ViewerRequest request;
    request.kind = ViewerRequestKind::kCopyData;
    request.wparam = wparam;
    request.dataKind = dataKind;
    if (size > 0) request.data.assign(static_cast<const char*>(data), size);
    return Exchange(*m_link, viewer, request);
}
