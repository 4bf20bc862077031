/*
 * An accepting thread turns each incoming socket into a connection with two threads: a writer that
 * drains its outbox and a reader that takes in frames. The reader looks the frame's kind up in a
 * table and lets the matching handler decode the body, call the engine and fill in a result, which
 * is queued as the reply. An engine error is an ordinary reply, while a malformed body or unknown
 * kind ends the connection. The connection list and the stop flag share one mutex, and shutting
 * down relies on a fixed order: flag, sockets, listener, acceptor, then connection threads.
 */
#include "sim/wincc/server.h"

#include <list>
#include <mutex>
#include <thread>

#include "platform/ipc/connectionthreads.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"
#include "sim/wincc/control.h"
#include "sim/wincc/outbox.h"

namespace wsim {

namespace {

// Requests are small; a longer frame is malformed and ends the connection.
constexpr size_t kMaxRequest = 1u << 20;

// Held by the server's list and by both of its threads through shared pointers, so leaving the
// list does not destroy it while a thread still uses the socket.
struct Connection {
    IpcSocket socket;
    // Shared with the engine's notification callbacks, which may outlive the connection.
    std::shared_ptr<Outbox> outbox = std::make_shared<Outbox>();
};

// Queued after the handler has returned, so the outcome in result and the handler's own data
// travel in one frame under the request's seq.
std::string Reply(uint32_t seq, const SimResult& result, const std::string& data = {}) {
    return OdkWireWriter(OdkWireKind::Reply, seq)
        .U32(static_cast<uint32_t>(result.ret))
        .U32(result.error1)
        .Str(result.text)
        .Bytes(data)
        .Take();
}

// One request of the client layer on its way through its handler: the handler reads the
// body from in and answers into result and data.
struct Request {
    Engine& engine;
    uint32_t client;
    uint32_t seq;
    std::shared_ptr<Connection> connection;
    OdkWireReader in;
    SimResult result;
    OdkWireWriter data;
};

// Handles one kind of request; false when its body is malformed (the connection then ends).
using RequestHandler = bool (*)(Request& request);

bool DmIsConnected(Request& r) {
    r.result = r.engine.DmIsConnected(r.client);
    return true;
}

bool DmConnect(Request& r) {
    std::string name;
    if (!r.in.Str(&name)) return false;
    std::shared_ptr<Outbox> outbox = r.connection->outbox;
    // The callback captures the outbox alone, not the connection, so a subscription held by the
    // engine does not keep the socket alive. Its frames carry sequence number 0 because they
    // answer no request.
    r.result = r.engine.DmConnect(
        r.client, name,
        [outbox](uint32_t cls, uint32_t code, const std::string& data, uint32_t count) {
            outbox->Notify(OdkWireWriter(OdkWireKind::DmNotify, 0)
                               .U32(cls)
                               .U32(code)
                               .U32(count)
                               .Str(data)
                               .Take());
        });
    return true;
}

bool DmDisconnect(Request& r) {
    r.result = r.engine.DmDisconnect(r.client);
    return true;
}

bool DmRuntimeProject(Request& r) {
    std::string path;
    r.result = r.engine.DmRuntimeProject(r.client, &path);
    r.data.Str(path);
    return true;
}

bool DmReadTags(Request& r) {
    uint32_t count = 0;
    // The count must leave at least 8 bytes for each tag, so an absurd count is rejected before
    // the loop: with 40 bytes remaining, 5 passes and 6 does not.
    if (!r.in.U32(&count) || count > r.in.Remaining() / 8) return false;
    // Reading stops at the first tag the engine refuses, but that tag's value is still appended.
    // If the second of three tags fails, the data holds two entries and the result is the second
    // tag's.
    for (uint32_t i = 0; i < count && r.result.Ok(); ++i) {
        uint32_t type = 0;
        std::string name;
        if (!r.in.U32(&type) || !r.in.Str(&name)) return false;
        SimTagValue value;
        r.result = r.engine.DmReadTag(r.client, type, name, &value);
        r.data.U32(value.isText ? 1 : 0).U32(static_cast<uint32_t>(value.number)).Str(value.text);
    }
    return true;
}

bool DmRuntimeInfo(Request& r) {
    std::string version;
    uint32_t flags = 0;
    r.result = r.engine.DmRuntimeInfo(r.client, &version, &flags);
    r.data.Str(version).U32(flags);
    return true;
}

bool OpenProject(Request& r) {
    std::string file;
    uint32_t handle = 0;
    if (!r.in.Str(&file)) return false;
    r.result = r.engine.OpenProject(r.client, file, &handle);
    r.data.U32(handle);
    return true;
}

bool CloseProject(Request& r) {
    uint32_t handle = 0;
    if (!r.in.U32(&handle)) return false;
    r.result = r.engine.CloseProject(r.client, handle);
    return true;
}

bool GetProjectFlags(Request& r) {
    uint32_t handle = 0, flags = 0;
    if (!r.in.U32(&handle)) return false;
    r.result = r.engine.GetProjectFlags(r.client, handle, &flags);
    r.data.U32(flags);
    return true;
}

bool EnumClass(Request& r) {
    uint32_t handle = 0;
    if (!r.in.U32(&handle)) return false;
    // The callback holds references to this handler's locals, so it is valid only during the call.
    // Its chunks carry the request's seq and are queued before the final reply, which Handle adds
    // once this handler has returned.
    r.result = r.engine.EnumClasses(r.client, handle, [&](const SimClass* defs, size_t count) {
        // A client dropped for not reading gets no more chunks; none is built for it.
        if (r.connection->outbox->Dropped()) return;
        OdkWireWriter chunk(OdkWireKind::ClassChunk, r.seq);
        chunk.U32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) chunk.Class(defs[i]);
        r.connection->outbox->Reply(chunk.Take());
    });
    return true;
}

bool EnumMessage(Request& r) {
    uint32_t handle = 0;
    if (!r.in.U32(&handle)) return false;
    // Works as in EnumClass: chunks under the request's seq first, then the reply with the overall
    // result.
    r.result = r.engine.EnumMessages(r.client, handle, [&](const SimMessage* defs, size_t count) {
        // A client dropped for not reading gets no more chunks; none is built for it.
        if (r.connection->outbox->Dropped()) return;
        OdkWireWriter chunk(OdkWireKind::MessageChunk, r.seq);
        chunk.U32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) chunk.Message(defs[i]);
        r.connection->outbox->Reply(chunk.Take());
    });
    return true;
}

bool StartMsgService(Request& r) {
    uint32_t withServer = 0, token = 0, id = 0;
    std::string server;
    if (!r.in.U32(&withServer) || !r.in.Str(&server) || !r.in.U32(&token)) return false;
    std::shared_ptr<Outbox> outbox = r.connection->outbox;
    // The server string must be present in the body even when withServer is 0, but is then
    // replaced by an empty one. The client's token is repeated in every notification, so the
    // client can match one without having received id yet; nothing here holds notifications back
    // until the reply.
    r.result = r.engine.StartMsgService(
        r.client, withServer ? server : std::string(),
        [outbox, token](uint32_t code, const std::string& items, uint32_t count) {
            outbox->Notify(OdkWireWriter(OdkWireKind::ServiceNotify, 0)
                               .U32(token)
                               .U32(code)
                               .U32(count)
                               .Bytes(items)
                               .Take());
        },
        &id);
    r.data.U32(id);
    return true;
}

bool StopMsgService(Request& r) {
    uint32_t id = 0;
    if (!r.in.U32(&id)) return false;
    r.result = r.engine.StopMsgService(r.client, id);
    return true;
}

bool ResetMsg(Request& r) {
    uint32_t id = 0, number = 0;
    if (!r.in.U32(&id) || !r.in.U32(&number)) return false;
    r.result = r.engine.ResetMsg(r.client, id, number);
    return true;
}

bool Control(Request& r) {
    uint32_t count = 0;
    // Checked before the vector is sized, so the allocation stays in proportion to the frame: with
    // 12 bytes remaining, 3 words are accepted and 4 are not.
    if (!r.in.U32(&count) || count > r.in.Remaining() / 4) return false;
    std::vector<std::string> words(count);
    for (std::string& word : words) {
        if (!r.in.Str(&word)) return false;
    }
    const SimControlResult control = RunControl(r.engine, words);
    // Success becomes ret 1 with error 0, failure ret 0 with error 1. A failed command is still a
    // well-formed request, so the connection goes on.
    r.result = SimResult{control.ok ? 1 : 0, control.ok ? 0u : 1u, control.text};
    return true;
}

struct RequestEntry {
    OdkWireKind kind;
    RequestHandler handle;
};

// A handler can be reached only through its entry here; a kind without one makes Handle return
// false.
constexpr RequestEntry kRequests[] = {
    {OdkWireKind::DmIsConnected, DmIsConnected},
    {OdkWireKind::DmConnect, DmConnect},
    {OdkWireKind::DmDisconnect, DmDisconnect},
    {OdkWireKind::DmRuntimeProject, DmRuntimeProject},
    {OdkWireKind::DmReadTags, DmReadTags},
    {OdkWireKind::OpenProject, OpenProject},
    {OdkWireKind::CloseProject, CloseProject},
    {OdkWireKind::EnumClass, EnumClass},
    {OdkWireKind::EnumMessage, EnumMessage},
    {OdkWireKind::StartMsgService, StartMsgService},
    {OdkWireKind::StopMsgService, StopMsgService},
    {OdkWireKind::ResetMsg, ResetMsg},
    {OdkWireKind::DmRuntimeInfo, DmRuntimeInfo},
    {OdkWireKind::GetProjectFlags, GetProjectFlags},
    {OdkWireKind::Control, Control},
};

}  // namespace

struct Server::Impl {
    Engine& engine;
    IpcListener listener;
    std::thread acceptor;
    std::mutex mutex;
    std::list<std::shared_ptr<Connection>> connections;  // guarded by mutex
    bool stopping = false;                               // guarded by mutex
    // Only Accept starts threads here, so once the acceptor has been joined no more can be added
    // and JoinAll sees them all.
    IpcConnectionThreads threads;

    explicit Impl(Engine& e) : engine(e) {}

    void Accept() {
        for (;;) {
            // Waits without the lock, so that Stop and ending readers can take it meanwhile.
            IpcSocket socket = listener.Accept();
            std::lock_guard lock(mutex);
            // Tested under the lock and before the socket's validity. A connection arriving during
            // Stop is thus either already listed, and shut down there, or dropped here, and a
            // failed accept after Stop ends the loop instead of repeating it.
            if (stopping) return;
            if (!socket.IsValid()) continue;
            auto conn = std::make_shared<Connection>();
            conn->socket = std::move(socket);
            // Listed under the same lock as the check above, so Stop cannot miss it and a reader
            // that ends at once waits for the lock before removing it.
            connections.push_back(conn);
            threads.Start([conn] { conn->outbox->Run(conn->socket); });
            threads.Start([this, conn] { Serve(conn); });
        }
    }

    // Runs on the reader thread for the whole life of the connection. One client number from the
    // engine spans all its requests, and every way out of the loop passes through the Detach
    // below.
    void Serve(const std::shared_ptr<Connection>& conn) {
        const uint32_t client = engine.Attach();
        std::string frame;
        while (conn->socket.RecvFrame(frame, kMaxRequest)) {
            if (!Handle(conn, client, frame)) break;
        }
        engine.Detach(client);
        conn->outbox->Close();
        // The peer sees the end now; the descriptor goes with the connection as soon as
        // its writer has ended too.
        conn->socket.Shutdown();
        std::lock_guard lock(mutex);
        // Compares pointers, so just this connection goes. conn refers to the thread's own copy
        // rather than to the list's element, so it stays valid through the removal.
        connections.remove(conn);
    }

    // Answers one request; false when it is malformed (the connection then ends).
    bool Handle(const std::shared_ptr<Connection>& conn, uint32_t client,
                const std::string& frame) {
        OdkWireKind kind{};
        uint32_t seq = 0;
        if (!OdkWireHead(frame, &kind, &seq)) return false;
        for (const RequestEntry& entry : kRequests) {
            if (entry.kind != kind) continue;
            // The body starts after the 8-byte head. The reader is given a view of frame, which
            // Serve refills for the next request, so a handler must not keep anything that points
            // into it.
            Request request{
                engine, client, seq, conn, OdkWireReader(std::string_view(frame).substr(8)),
                {},     {}};
            if (!entry.handle(request)) return false;
            conn->outbox->Reply(Reply(seq, request.result, request.data.Payload()));
            return true;
        }
        return false;
    }
};

Server::Server(Engine& engine) : m_impl(std::make_unique<Impl>(engine)) {}

Server::~Server() {
    Stop();
}

// When listening fails no thread is started, and Stop can still be called.
bool Server::Start(const std::string& path, std::string* error) {
    if (!m_impl->listener.Listen(path, error)) return false;
    m_impl->acceptor = std::thread([this] { m_impl->Accept(); });
    return true;
}

// The stop flag is never reset, so a stopped server cannot serve again. A later call, such as the
// destructor's after an explicit Stop, returns at once.
void Server::Stop() {
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->stopping) return;
        m_impl->stopping = true;
        // Ends the readers' wait in RecvFrame. Each then leaves its loop, closes its outbox and
        // removes its connection itself.
        for (auto& conn : m_impl->connections) conn->socket.Shutdown();
    }
    m_impl->listener.Close();
    // Joined before the connection threads because it is what starts them; it is not joinable if
    // Start never succeeded.
    if (m_impl->acceptor.joinable()) m_impl->acceptor.join();
    // Each reader takes the lock as it ends, so the threads are joined without it.
    m_impl->threads.JoinAll();
}

}  // namespace wsim
