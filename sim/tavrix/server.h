#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ipc/connectionthreads.h"
#include "platform/ipc/unixsocket.h"
#include "sim/tavrix/engine.h"
#include "sim/tavrix/framequeue.h"

// The listening side of tavrix-sim: one thread per connection, commands to the engine,
// events to every subscriber, control requests from `tavrix-sim ctl`. A subscriber's frames
// go through its own bounded queue and writer thread, so sending an event never waits for
// any client.
class TavrixServer {
public:
    explicit TavrixServer(TavrixEngine& engine) : m_engine(engine) {}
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
    // number of subscribers whose queue took it. A subscriber whose queue is full is
    // dropped, with a line on standard error.
    size_t Fire(const std::string& text);
    void SetRefusing(bool refusing) { m_refusing = refusing; }
    void SetSlow(unsigned milliseconds) { m_slowMs = milliseconds; }
    // Runs one command text as it came from a client, after the delay `ctl slow` set. The
    // caller ends the server after an [exit()] once its answer is out.
    TavrixEngine::Outcome RunClientCommand(std::string_view command);

private:
    struct Connection {
        Connection();
        IpcSocket socket;
        // Serialises the switch to a subscriber with the connection's own answers.
        std::mutex sendMutex;
        // Set once the writer drains the queue; from then on every frame of this
        // connection goes through the queue, so none overtakes another.
        std::atomic<bool> subscriber{false};
        TavrixFrameQueue queue;
        std::thread writer;  // started on subscribing, joined by Close
    };

    void Serve(const std::shared_ptr<Connection>& connection, bool refused);
    // Makes the connection a subscriber and queues the confirmation.
    bool Subscribe(Connection& connection);
    // Writes the queued frames of a subscriber until its queue is closed.
    static void Write(Connection& connection);
    // Gives up a subscriber that does not keep up: nothing more is sent to it and its
    // connection ends.
    static void Drop(Connection& connection);
    // Forgets a connection that ended and closes it at once, so its peer sees the end.
    void Close(const std::shared_ptr<Connection>& connection);
    bool Send(Connection& connection, std::string frame);
    // Sends the answer of a control request, one frame or, when it is long, several.
    bool SendControlAnswer(Connection& connection, bool ok, const std::string& text);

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
