#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/connectionthreads.h"
#include "platform/ipc/unixsocket.h"
#include "sim/tavrix/engine.h"

// The listening side of tavrix-sim: one thread per connection, commands to the engine,
// events to every subscriber, control requests from `tavrix-sim ctl`.
class TavrixServer {
public:
    explicit TavrixServer(TavrixEngine& engine) : m_engine(engine) {}
    ~TavrixServer();

    // Listens on the runtime folder's endpoint "tavrix-sim".
    bool Listen(std::string* error);
    // Accepts clients until Stop; then closes every connection and removes the endpoint.
    void Run();
    // Ends Run; callable from any thread, also from a connection of this server.
    void Stop();

    // What the control commands act on.
    TavrixEngine& Engine() { return m_engine; }
    // Sends an event to every subscriber; the number reached.
    size_t Fire(const std::string& text);
    void SetRefusing(bool refusing) { m_refusing = refusing; }
    void SetSlow(unsigned milliseconds) { m_slowMs = milliseconds; }
    // Runs one command text as it came from a client, after the delay `ctl slow` set. The
    // caller ends the server after an [exit()] once its answer is out.
    TavrixEngine::Outcome RunClientCommand(std::string_view command);

private:
    struct Connection {
        IpcSocket socket;
        std::mutex sendMutex;
        std::atomic<bool> subscriber{false};
    };

    void Serve(const std::shared_ptr<Connection>& connection, bool refused);
    // Forgets a connection that ended and closes it at once, so its peer sees the end.
    void Close(const std::shared_ptr<Connection>& connection);
    bool Send(Connection& connection, const std::string& frame);

    TavrixEngine& m_engine;
    IpcListener m_listener;
    std::string m_path;
    std::mutex m_connectionsMutex;
    std::list<std::shared_ptr<Connection>> m_connections;  // guarded by m_connectionsMutex
    IpcConnectionThreads m_threads;
    std::atomic<bool> m_refusing{false};
    std::atomic<unsigned> m_slowMs{0};
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stopping = false;  // guarded by m_stopMutex
};
