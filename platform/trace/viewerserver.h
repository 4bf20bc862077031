#pragma once

// The viewer's endpoint: accepts trace links, one thread per connection, and answers
// every message of the trace link. A connection that ends, or that sends something other
// than the trace link's requests, is closed at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/ipc/connectionthreads.h"
#include "platform/ipc/unixsocket.h"
#include "platform/trace/viewerwire.h"

class CLineBuilder;

// The trace message and its codes, as the trace link sends them.
constexpr uint64_t kVeskTraceMessage = 0x464;
constexpr uint64_t kVeskCodeConnect = 2;
constexpr uint64_t kVeskCodeChar = 6;
constexpr uint64_t kVeskCodeCommand = 9;
constexpr uint32_t kVeskCommandNewBlock = 0x80000000u;
constexpr uint64_t kVeskCopyDataText = 4;

class CViewerServer {
public:
    // Receives every finished line segment, on the thread of the connection that sent it:
    // its Latin-1 bytes and whether it starts a new line.
    using LineSink = std::function<void(const std::string& segment, bool newLine)>;

    CViewerServer(IpcListener& listener, LineSink sink, bool takeCopyData)
        : m_listener(listener), m_sink(std::move(sink)), m_takeCopyData(takeCopyData) {}
    ~CViewerServer();
    CViewerServer(const CViewerServer&) = delete;
    CViewerServer& operator=(const CViewerServer&) = delete;

    // How long an answer may wait for a sender that does not read.
    static constexpr unsigned kSendTimeoutMs = 5000;

    // Accepts connections on a thread of its own.
    void Start();
    // Stops accepting (the listener is closed), ends every connection (their unfinished
    // lines are written) and waits for all threads.
    void Stop();

    // The answer to one request; the line builder is that of the request's connection.
    int64_t Handle(const ViewerRequest& request, CLineBuilder& lines) const;

private:
    struct Client {
        IpcSocket socket;
    };

    void AcceptLoop();
    void Serve(const std::shared_ptr<Client>& client);

    IpcListener& m_listener;
    const LineSink m_sink;
    const bool m_takeCopyData;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::list<std::shared_ptr<Client>> m_clients;  // guarded by m_mutex
    IpcConnectionThreads m_threads;
};
