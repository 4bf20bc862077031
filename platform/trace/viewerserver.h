#pragma once

// The viewer's endpoint, on the server core of platform/ipc: accepts trace links and answers
// every message of the trace link. A connection that ends, or that sends something other
// than the trace link's requests, is closed at once.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ipc/server.h"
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

    // Serves on listener, which listens already and outlives the server.
    CViewerServer(IpcListener& listener, LineSink sink, bool takeCopyData);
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
    class Session;

    const LineSink m_sink;
    const bool m_takeCopyData;
    // Last, so that its connections end before what their sessions use goes.
    IpcServer m_server;
};
