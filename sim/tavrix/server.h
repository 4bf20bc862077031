#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ipc/server.h"
#include "platform/ipc/unixsocket.h"
#include "sim/tavrix/engine.h"

// The listening side of tavrix-sim, on the server core of platform/ipc: commands to the
// engine, events to every subscriber, control requests from `tavrix-sim ctl`. Every frame to
// a client goes through its own bounded outbox and writer thread, so sending an event never
// waits for any client.
class TavrixServer {
public:
    explicit TavrixServer(TavrixEngine& engine);
    ~TavrixServer();

    // Listens on the runtime folder's endpoint "tavrix-sim".
    bool Listen(std::string* error);
    // Accepts clients until Stop; then closes every connection and removes the endpoint.
    void Run();
    // Ends Run; callable from any thread, also from a connection of this server, and
    // without the endpoint file (it may have been removed by someone else).
    void Stop();

    // What the control commands act on.
    TavrixEngine& Engine() { return m_engine; }
    // Queues an event, its bytes as they are, for every subscriber and returns at once; the
    // number of subscribers whose outbox took it. A subscriber whose outbox is full is
    // dropped, with a line on standard error.
    size_t Fire(const std::string& text);
    void SetRefusing(bool refusing) { m_refusing = refusing; }
    void SetSlow(unsigned milliseconds) { m_slowMs = milliseconds; }
    // Runs one command text as it came from a client, after the delay `ctl slow` set. The
    // caller ends the server after an [exit()] once its answer is out.
    TavrixEngine::Outcome RunClientCommand(std::string_view command);

private:
    class Session;

    TavrixEngine& m_engine;
    IpcListener m_listener;
    std::atomic<bool> m_refusing{false};
    std::atomic<unsigned> m_slowMs{0};
    std::mutex m_mutex;
    std::condition_variable m_stopChanged;
    bool m_stopping = false;  // guarded by m_mutex
    // Last, so that its connections end before what their sessions use goes.
    IpcServer m_server;
};
