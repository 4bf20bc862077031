#include "sim/wincc/server.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "platform/ipc/outbox.h"
#include "platform/ipc/server.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"
#include "sim/wincc/control.h"

namespace wsim {

namespace {

using namespace std::chrono_literals;

// Requests are small; a longer frame is malformed and ends the connection.
constexpr size_t kMaxRequest = 1u << 20;

// What may wait for one client: a notification that would make more than 8 MiB wait drops
// the client; an answer of any size (an enumeration of a big project) is queued in pieces,
// each waiting while 256 KiB or more are still unsent, for at most 5 s.
constexpr IpcOutbox::Limits kOutboxLimits{8u << 20, std::numeric_limits<size_t>::max(),
                                          256u * 1024u, 5000ms};
// A message service's notifications go at the pace its client reads them: while half the cap
// waits for a client that keeps reading, the runtime's changes wait (a storm makes changes far
// faster than any client decodes them). A client that takes nothing for this long is left to
// be dropped.
constexpr auto kNotifyStall = 250ms;

void ReportDrop(const IpcOutbox::Drop& drop) {
    const std::string client = drop.peer > 0 ? "the client of process " + std::to_string(drop.peer)
                                             : std::string("a client");
    const char* why = drop.cause == IpcOutbox::Cause::kPosted ? "does not read its notifications"
                                                              : "does not read its answers";
    std::fprintf(stderr, "wincc-sim: dropped %s: it %s (%zu bytes waiting for it)\n",
                 client.c_str(), why, drop.bytes);
}

std::string Reply(uint32_t seq, const SimResult& result, const std::string& data = {}) {
    return OdkWireWriter(OdkWireKind::kReply, seq)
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
    // Shared with the engine's notification callbacks, which may outlive the connection.
    const std::shared_ptr<IpcOutbox>& outbox;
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
    std::shared_ptr<IpcOutbox> outbox = r.outbox;
    r.result = r.engine.DmConnect(
        r.client, name,
        [outbox](uint32_t cls, uint32_t code, const std::string& data, uint32_t count) {
            outbox->Post(OdkWireWriter(OdkWireKind::kDmNotify, 0)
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
    r.result = r.engine.EnumClasses(r.client, handle, [&](const SimClass* defs, size_t count) {
        // A client dropped for not reading gets no more chunks; none is built for it.
        if (r.outbox->Dropped()) return;
        OdkWireWriter chunk(OdkWireKind::kClassChunk, r.seq);
        chunk.U32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) chunk.Class(defs[i]);
        r.outbox->Reply(chunk.Take());
    });
    return true;
}

bool EnumMessage(Request& r) {
    uint32_t handle = 0;
    if (!r.in.U32(&handle)) return false;
    r.result = r.engine.EnumMessages(r.client, handle, [&](const SimMessage* defs, size_t count) {
        // A client dropped for not reading gets no more chunks; none is built for it.
        if (r.outbox->Dropped()) return;
        OdkWireWriter chunk(OdkWireKind::kMessageChunk, r.seq);
        chunk.U32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) chunk.Message(defs[i]);
        r.outbox->Reply(chunk.Take());
    });
    return true;
}

bool StartMsgService(Request& r) {
    uint32_t withServer = 0, token = 0, id = 0;
    std::string server;
    if (!r.in.U32(&withServer) || !r.in.Str(&server) || !r.in.U32(&token)) return false;
    std::shared_ptr<IpcOutbox> outbox = r.outbox;
    r.result = r.engine.StartMsgService(
        r.client, withServer ? server : std::string(),
        [outbox, token](uint32_t code, const std::string& items, uint32_t count) {
            std::string frame = OdkWireWriter(OdkWireKind::kServiceNotify, 0)
                                    .U32(token)
                                    .U32(code)
                                    .U32(count)
                                    .Bytes(items)
                                    .Take();
            outbox->Pace(frame.size(), kNotifyStall);
            outbox->Post(std::move(frame));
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

constexpr RequestEntry kRequests[] = {
    {OdkWireKind::kDmIsConnected, DmIsConnected},
    {OdkWireKind::kDmConnect, DmConnect},
    {OdkWireKind::kDmDisconnect, DmDisconnect},
    {OdkWireKind::kDmRuntimeProject, DmRuntimeProject},
    {OdkWireKind::kDmReadTags, DmReadTags},
    {OdkWireKind::kOpenProject, OpenProject},
    {OdkWireKind::kCloseProject, CloseProject},
    {OdkWireKind::kEnumClass, EnumClass},
    {OdkWireKind::kEnumMessage, EnumMessage},
    {OdkWireKind::kStartMsgService, StartMsgService},
    {OdkWireKind::kStopMsgService, StopMsgService},
    {OdkWireKind::kResetMsg, ResetMsg},
    {OdkWireKind::kDmRuntimeInfo, DmRuntimeInfo},
    {OdkWireKind::kGetProjectFlags, GetProjectFlags},
    {OdkWireKind::kControl, Control},
};

// One client: its requests, answered in order on the connection's thread.
class Session : public IpcSession {
public:
    Session(Engine& engine, IpcConnection& connection)
        : m_engine(engine), m_outbox(connection.SharedOutbox()), m_client(engine.Attach()) {}

    bool OnFrame(std::string& frame) override {
        OdkWireKind kind{};
        uint32_t seq = 0;
        if (!OdkWireHead(frame, &kind, &seq)) return false;
        for (const RequestEntry& entry : kRequests) {
            if (entry.kind != kind) continue;
            Request request{
                m_engine, m_client, seq, m_outbox, OdkWireReader(std::string_view(frame).substr(8)),
                {},       {}};
            if (!entry.handle(request)) return false;
            m_outbox->Reply(Reply(seq, request.result, request.data.Payload()));
            return true;
        }
        return false;
    }

    void OnEnd() override { m_engine.Detach(m_client); }

private:
    Engine& m_engine;
    const std::shared_ptr<IpcOutbox> m_outbox;
    const uint32_t m_client;
};

}  // namespace

struct Server::Impl {
    IpcListener listener;
    IpcServer server;

    explicit Impl(Engine& engine)
        : server(
              listener, IpcServerLimits{kMaxRequest, kOutboxLimits},
              [&engine](IpcConnection& connection) {
                  return std::make_unique<Session>(engine, connection);
              },
              ReportDrop) {}
};

Server::Server(Engine& engine) : m_impl(std::make_unique<Impl>(engine)) {}

Server::~Server() {
    Stop();
}

bool Server::Start(const std::string& path, std::string* error) {
    if (!m_impl->listener.Listen(path, error)) return false;
    m_impl->server.Start();
    return true;
}

void Server::Stop() {
    m_impl->server.Stop();
}

}  // namespace wsim
