#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

private:
    struct Connection {
        IpcSocket socket;
        std::thread thread;
        std::mutex sendMutex;
        std::atomic<bool> subscriber{false};
        std::atomic<bool> done{false};
    };

    void Serve(Connection& connection, bool refused);
    bool Send(Connection& connection, const std::string& frame);
    // Runs a control request; *stop asks to end the server once the answer is out.
    std::string Control(const std::vector<std::string>& args, bool* ok, bool* stop);
    // Sends an event to every subscriber; the number reached.
    size_t Fire(const std::string& text);
    void ReapFinished();

    TavrixEngine& m_engine;
    IpcListener m_listener;
    std::string m_path;
    std::mutex m_connectionsMutex;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::atomic<bool> m_refusing{false};
    std::atomic<unsigned> m_slowMs{0};
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stopping = false;  // guarded by m_stopMutex
};
