#pragma once

// The server core that every local endpoint of Morlec and its peers runs on (wincc-sim,
// tavrix-sim, vesk, the diagnostics window's viewer, the single-instance endpoint). The
// listener gives the endpoint's lock, the cap on connections, the deadline for a started
// frame and the back-off when descriptors run out; the core adds the list of connections, a
// cap on each frame it reads, one bounded outbox per client (platform/ipc/outbox.h) and a
// stop that closes the listener instead of connecting to the endpoint. A program hands it a
// session for each connection, whose handler takes one frame at a time.
//
// Each connection has a thread that reads its frames and one that writes its outbox. These
// endpoints serve a handful of local clients, and the caps bound the threads (two for each
// of at most 256 connections), so blocking code per connection is the simplest correct
// choice. A server that must hold thousands of clients would move this core onto an event
// loop behind the same interface.

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ipc/connectionthreads.h"
#include "platform/ipc/outbox.h"
#include "platform/ipc/unixsocket.h"

// What a program does with one connection: made when the client connects, before its first
// frame is read, and destroyed once the connection has ended.
class IpcSession {
public:
    virtual ~IpcSession() = default;
    // Handles one frame of the client, on the connection's thread; false ends the
    // connection.
    virtual bool OnFrame(std::string& frame) = 0;
    // The connection has ended (the client left, was dropped, or the server stops); what the
    // session queued is still written.
    virtual void OnEnd() {}
};

// One client of a server.
class IpcConnection {
public:
    IpcConnection(IpcSocket socket, std::shared_ptr<IpcOutbox> outbox)
        : m_socket(std::move(socket)), m_outbox(std::move(outbox)) {}
    IpcConnection(const IpcConnection&) = delete;
    IpcConnection& operator=(const IpcConnection&) = delete;

    // Where every frame to the client goes; shared with whoever sends it frames later.
    IpcOutbox& Outbox() { return *m_outbox; }
    const std::shared_ptr<IpcOutbox>& SharedOutbox() const { return m_outbox; }
    // The session the server made for the connection.
    IpcSession& Session() { return *m_session; }

private:
    friend class IpcServer;

    IpcSocket m_socket;
    const std::shared_ptr<IpcOutbox> m_outbox;
    std::unique_ptr<IpcSession> m_session;
    std::thread m_writer;  // runs the outbox; joined by the connection's reading thread
};

// What a server takes from and keeps for each client.
struct IpcServerLimits {
    size_t maxFrame;  // the longest frame read from a client; a longer one ends it
    IpcOutbox::Limits outbox;
    size_t maxConnections = IpcListener::kDefaultMaxConnections;
    unsigned frameDeadlineMs = IpcListener::kDefaultFrameDeadlineMs;
    // A client that sends nothing for this many milliseconds is dropped; 0 keeps idle clients.
    unsigned idleTimeoutMs = 0;
};

class IpcServer {
public:
    // Makes the session of a new connection, on the accepting thread; nullptr turns the
    // client away. Frames it queues on the connection's outbox go out first.
    using SessionMaker = std::function<std::unique_ptr<IpcSession>(IpcConnection& connection)>;

    // Serves on listener, which listens already and outlives the server. report writes the
    // line for a client that is dropped for not reading.
    IpcServer(IpcListener& listener, const IpcServerLimits& limits, SessionMaker makeSession,
              IpcOutbox::DropReport report);
    // Stops as Stop does.
    ~IpcServer();
    IpcServer(const IpcServer&) = delete;
    IpcServer& operator=(const IpcServer&) = delete;

    // Accepts clients until RequestStop; then ends every connection and waits for their
    // threads. The listener is closed when it returns.
    void Run();
    // Runs Run on a thread of its own.
    void Start();
    // Ends Run by closing the listener; callable from any thread, a session's or a signal
    // handling thread's too. It never connects to the endpoint, whose file may be gone or
    // served by another process by now.
    void RequestStop();
    // RequestStop, then waits until the thread of Start has ended. Not from a session.
    void Stop();

    // Visits every open connection under the lock of the list; visit must not wait (it may
    // post to an outbox, which never waits).
    void ForEach(const std::function<void(IpcConnection& connection)>& visit);

private:
    void Serve(const std::shared_ptr<IpcConnection>& connection);

    IpcListener& m_listener;
    const IpcServerLimits m_limits;
    const SessionMaker m_makeSession;
    const IpcOutbox::DropReport m_report;
    std::mutex m_mutex;
    std::list<std::shared_ptr<IpcConnection>> m_connections;  // guarded by m_mutex
    bool m_stopping = false;                                  // guarded by m_mutex
    IpcConnectionThreads m_threads;
    std::thread m_runner;  // the thread of Start
};
