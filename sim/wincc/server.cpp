#include "sim/wincc/server.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"
#include "sim/wincc/control.h"

namespace wsim {

namespace {

// Requests are small; a longer frame is malformed and ends the connection.
constexpr size_t kMaxRequest = 1u << 20;

// Frames waiting to be sent to one client.
class Outbox {
public:
    void Post(std::string frame) {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) return;
            m_frames.push_back(std::move(frame));
        }
        m_cv.notify_one();
    }
    void Close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_cv.notify_all();
    }
    // Sends everything queued (several frames in one write) until closed and drained.
    void Run(IpcSocket& socket) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_closed || !m_frames.empty(); });
            if (m_frames.empty()) return;
            std::string batch;
            while (!m_frames.empty()) {
                const std::string& frame = m_frames.front();
                char head[4];
                for (int i = 0; i < 4; ++i) head[i] = static_cast<char>(frame.size() >> (8 * i));
                batch.append(head, 4);
                batch.append(frame);
                m_frames.pop_front();
            }
            lock.unlock();
            const bool sent = socket.SendAll(batch.data(), batch.size());
            lock.lock();
            if (!sent) {
                m_closed = true;
                m_frames.clear();
                socket.Shutdown();
                return;
            }
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::string> m_frames;
    bool m_closed = false;
};

struct Connection {
    IpcSocket socket;
    std::shared_ptr<Outbox> outbox = std::make_shared<Outbox>();
    std::thread reader;
    std::thread writer;
    bool finished = false;  // guarded by the server's mutex
};

std::string Reply(uint32_t seq, const SimResult& result, const std::string& data = {}) {
    return OdkWireWriter(OdkWireKind::Reply, seq)
        .U32(static_cast<uint32_t>(result.ret))
        .U32(result.error1)
        .Str(result.text)
        .Bytes(data)
        .Take();
}

}  // namespace

struct Server::Impl {
    Engine& engine;
    IpcListener listener;
    std::thread acceptor;
    std::mutex mutex;
    std::list<std::shared_ptr<Connection>> connections;
    bool stopping = false;

    explicit Impl(Engine& e) : engine(e) {}

    void Accept() {
        for (;;) {
            IpcSocket socket = listener.Accept();
            std::lock_guard lock(mutex);
            if (stopping || !socket.IsValid()) {
                if (stopping) return;
                continue;
            }
            Reap();
            auto conn = std::make_shared<Connection>();
            conn->socket = std::move(socket);
            conn->writer = std::thread([conn] { conn->outbox->Run(conn->socket); });
            conn->reader = std::thread([this, conn] { Serve(*conn); });
            connections.push_back(conn);
        }
    }

    // Joins the threads of connections that ended. Lock held.
    void Reap() {
        for (auto it = connections.begin(); it != connections.end();) {
            if ((*it)->finished) {
                (*it)->reader.join();
                (*it)->writer.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Serve(Connection& conn) {
        const uint32_t client = engine.Attach();
        std::string frame;
        while (conn.socket.RecvFrame(frame, kMaxRequest)) {
            if (!Handle(conn, client, frame)) break;
        }
        engine.Detach(client);
        conn.outbox->Close();
        conn.socket.Shutdown();
        std::lock_guard lock(mutex);
        conn.finished = true;
    }

    // Answers one request; false when it is malformed (the connection then ends).
    bool Handle(Connection& conn, uint32_t client, const std::string& frame) {
        OdkWireKind kind{};
        uint32_t seq = 0;
        if (!OdkWireHead(frame, &kind, &seq)) return false;
        OdkWireReader in(std::string_view(frame).substr(8));
        std::shared_ptr<Outbox> outbox = conn.outbox;
        SimResult result;
        OdkWireWriter data;
        switch (kind) {
        case OdkWireKind::DmIsConnected:
            result = engine.DmIsConnected(client);
            break;
        case OdkWireKind::DmConnect: {
            std::string name;
            if (!in.Str(&name)) return false;
            result = engine.DmConnect(client, name, [outbox](uint32_t cls, uint32_t code, const std::string& d, uint32_t count) {
                outbox->Post(OdkWireWriter(OdkWireKind::DmNotify, 0).U32(cls).U32(code).U32(count).Str(d).Take());
            });
            break;
        }
        case OdkWireKind::DmDisconnect:
            result = engine.DmDisconnect(client);
            break;
        case OdkWireKind::DmRuntimeProject: {
            std::string path;
            result = engine.DmRuntimeProject(client, &path);
            data.Str(path);
            break;
        }
        case OdkWireKind::DmReadTags: {
            uint32_t count = 0;
            if (!in.U32(&count) || count > in.Remaining() / 8) return false;
            for (uint32_t i = 0; i < count && result.Ok(); ++i) {
                uint32_t type = 0;
                std::string name;
                if (!in.U32(&type) || !in.Str(&name)) return false;
                SimTagValue value;
                result = engine.DmReadTag(client, type, name, &value);
                data.U32(value.isText ? 1 : 0).U32(static_cast<uint32_t>(value.number)).Str(value.text);
            }
            break;
        }
        case OdkWireKind::OpenProject: {
            std::string file;
            uint32_t handle = 0;
            if (!in.Str(&file)) return false;
            result = engine.OpenProject(client, file, &handle);
            data.U32(handle);
            break;
        }
        case OdkWireKind::CloseProject: {
            uint32_t handle = 0;
            if (!in.U32(&handle)) return false;
            result = engine.CloseProject(client, handle);
            break;
        }
        case OdkWireKind::EnumClass: {
            uint32_t handle = 0;
            if (!in.U32(&handle)) return false;
            result = engine.EnumClasses(client, handle, [&](const SimClass* defs, size_t count) {
                OdkWireWriter chunk(OdkWireKind::ClassChunk, seq);
                chunk.U32(static_cast<uint32_t>(count));
                for (size_t i = 0; i < count; ++i) chunk.Class(defs[i]);
                outbox->Post(chunk.Take());
            });
            break;
        }
        case OdkWireKind::EnumMessage: {
            uint32_t handle = 0;
            if (!in.U32(&handle)) return false;
            result = engine.EnumMessages(client, handle, [&](const SimMessage* defs, size_t count) {
                OdkWireWriter chunk(OdkWireKind::MessageChunk, seq);
                chunk.U32(static_cast<uint32_t>(count));
                for (size_t i = 0; i < count; ++i) chunk.Message(defs[i]);
                outbox->Post(chunk.Take());
            });
            break;
        }
        case OdkWireKind::StartMsgService: {
            uint32_t withServer = 0, token = 0, id = 0;
            std::string server;
            if (!in.U32(&withServer) || !in.Str(&server) || !in.U32(&token)) return false;
            result = engine.StartMsgService(client, withServer ? server : std::string(),
                                            [outbox, token](uint32_t code, const std::string& items, uint32_t count) {
                                                outbox->Post(OdkWireWriter(OdkWireKind::ServiceNotify, 0)
                                                                 .U32(token).U32(code).U32(count).Bytes(items)
                                                                 .Take());
                                            },
                                            &id);
            data.U32(id);
            break;
        }
        case OdkWireKind::StopMsgService: {
            uint32_t id = 0;
            if (!in.U32(&id)) return false;
            result = engine.StopMsgService(client, id);
            break;
        }
        case OdkWireKind::ResetMsg: {
            uint32_t id = 0, number = 0;
            if (!in.U32(&id) || !in.U32(&number)) return false;
            result = engine.ResetMsg(client, id, number);
            break;
        }
        case OdkWireKind::Control: {
            uint32_t count = 0;
            if (!in.U32(&count) || count > in.Remaining() / 4) return false;
            std::vector<std::string> args(count);
            for (std::string& arg : args) {
                if (!in.Str(&arg)) return false;
            }
            const ControlResult control = RunControl(engine, args);
            result = SimResult{control.ok ? 1 : 0, control.ok ? 0u : 1u, control.text};
            break;
        }
        default:
            return false;
        }
        outbox->Post(Reply(seq, result, data.Payload()));
        return true;
    }
};

Server::Server(Engine& engine) : m_impl(std::make_unique<Impl>(engine)) {}

Server::~Server() { Stop(); }

bool Server::Start(const std::string& path, std::string* error) {
    if (!m_impl->listener.Listen(path, error)) return false;
    m_impl->acceptor = std::thread([this] { m_impl->Accept(); });
    return true;
}

void Server::Stop() {
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->stopping) return;
        m_impl->stopping = true;
        for (auto& conn : m_impl->connections) conn->socket.Shutdown();
    }
    m_impl->listener.Close();
    if (m_impl->acceptor.joinable()) m_impl->acceptor.join();
    // Each reader takes the lock as it ends, so the threads are joined without it.
    std::list<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_impl->mutex);
        connections.swap(m_impl->connections);
    }
    for (auto& conn : connections) {
        conn->reader.join();
        conn->writer.join();
    }
}

}  // namespace wsim
