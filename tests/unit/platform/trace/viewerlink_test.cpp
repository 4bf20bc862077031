/*
 * Runs the link to the trace viewer over real local sockets against a viewer in the same process,
 * then checks the wire format by itself. ViewerFind turns a title into a handle, which is the path
 * of the viewer's endpoint, and the send functions return the viewer's answer or 0 on failure. The
 * fake viewer derives each answer from the request, so a lost, cut or swapped message shows in the
 * return value as well as in the recorded requests.
 */
#include "platform/trace/viewerlink.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/trace/viewerbackend.h"
#include "platform/trace/viewerwire.h"
#include "tests/support/tempfolder.h"
#include "platform/trace/viewersocket.h"

namespace {

// A viewer in the test process: records every request and answers a window message with
// its lparam plus one, copy data with its byte count.
class FakeViewer {
public:
    explicit FakeViewer(const std::string& title) {
        std::string path = IpcEndpointPath(title);
        EXPECT_TRUE(m_listener.Listen(path));
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    // The flag is set before the wake-up connection: the acceptor blocks in Accept, and on waking
    // must find the flag, or it would take the connection for a client and block again. Once it is
    // joined, m_clients no longer changes. Shutting the sockets down ends the RecvFrame each
    // client thread waits in, so the joins return.
    ~FakeViewer() {
        m_stopping = true;
        IpcSocket wake = IpcConnect(m_listener.Path());
        m_acceptor.join();
        for (auto& client : m_clients) client.socket.Shutdown();
        for (auto& client : m_clients) client.thread.join();
        m_listener.Close();
    }
    std::vector<ViewerRequest> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    int Connections() const { return m_connections; }

private:
    struct Client {
        IpcSocket socket;
        std::thread thread;
    };

    void AcceptLoop() {
        for (;;) {
            IpcSocket socket = m_listener.Accept();
            if (m_stopping || !socket.IsValid()) return;
            // Counted after the stop check, so the destructor's own connection is left out.
            ++m_connections;
            // A std::list keeps its elements in place as it grows, so the reference the thread
            // holds stays valid while more clients arrive. The socket is moved in before the
            // thread starts, because Serve uses it at once.
            Client& client = m_clients.emplace_back();
            client.socket = std::move(socket);
            client.thread = std::thread([this, &client] { Serve(client.socket); });
        }
    }

    void Serve(IpcSocket& socket) {
        std::string payload;
        while (socket.RecvFrame(payload)) {
            ViewerRequest request;
            if (!ViewerDecodeRequest(payload, request)) return;
            int64_t answer = request.kind == ViewerRequestKind::kMessage
                                 ? request.lparam + 1
                                 : static_cast<int64_t>(request.data.size());
            {
                // The request is recorded before its answer goes out. A test whose send has
                // returned therefore finds it in Requests() without waiting. The lock ends before
                // SendFrame, so a slow client does not hold up the others.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            if (!socket.SendFrame(ViewerEncodeAnswer(answer))) return;
        }
    }

    IpcListener m_listener;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    std::list<Client> m_clients;  // touched by the acceptor only until it has ended
    std::mutex m_mutex;
    std::vector<ViewerRequest> m_requests;
};

class ViewerLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Valid()); }
    // Holds the endpoints of the test: a viewer titled "Vesk" is found at m_dir.Path() + "/Vesk".
    // Declared before m_link, so it is destroyed after it.
    RuntimeFolder m_dir{"morlec-viewerlink"};
    // The trace link over local sockets, as the program makes it.
    CViewerSocketLink m_link;
};

TEST_F(ViewerLink, NoViewerMeansNoHandleAndFailedSends) {
    EXPECT_EQ(ViewerFind(m_link, "Vesk"), "");
    // A running FakeViewer would answer 1 here, lparam 0 plus one, so 0 can only mean failure.
    EXPECT_EQ(ViewerSendMessage(m_link, "", 0x464, 2, 0), 0);
    // A handle whose viewer has never run fails at once, too.
    EXPECT_EQ(ViewerSendMessage(m_link, m_dir.Path() + "/Vesk", 0x464, 2, 0), 0);
    const char text[] = "x";
    EXPECT_EQ(ViewerSendCopyData(m_link, m_dir.Path() + "/Vesk", 0, 4, text, sizeof text), 0);
}

TEST_F(ViewerLink, TitlesThatAreNoEndpointNameFindNothing) {
    // The viewer runs throughout, so an empty handle comes from the title and not from a missing
    // viewer. "vesk" shows that case counts.
    FakeViewer viewer("Vesk");
    for (const char* title : {"", "../Vesk", "a/Vesk", "vesk"}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(ViewerFind(m_link, title), "");
    }
}

TEST_F(ViewerLink, MessagesAndCopyDataReachTheViewerWithTheirAnswers) {
    FakeViewer viewer("Vesk");
    ViewerHandle handle = ViewerFind(m_link, "Vesk");
    ASSERT_EQ(handle, m_dir.Path() + "/Vesk");

    // The value must cross as 64 bits without sign extension from bit 31: 0x80000000 arrives
    // positive and comes back as 0x80000001.
    EXPECT_EQ(ViewerSendMessage(m_link, handle, 0x464, 9, static_cast<intptr_t>(0x80000000u)),
              static_cast<intptr_t>(0x80000001u));
    EXPECT_EQ(ViewerSendMessage(m_link, handle, 0x464, 6, -4), -3);  // sign-extended character
    const char text[] = "Morlec: \xfc\r\n";
    // sizeof counts the terminating zero, so 12 bytes go out and the answer is 12. The comparison
    // with requests[2].data below builds its string with that length, or the zero would be left
    // out.
    EXPECT_EQ(ViewerSendCopyData(m_link, handle, 7, 4, text, sizeof text),
              static_cast<intptr_t>(sizeof text));

    std::vector<ViewerRequest> requests = viewer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].message, 0x464u);
    EXPECT_EQ(requests[0].wparam, 9u);
    EXPECT_EQ(requests[0].lparam, 0x80000000);
    EXPECT_EQ(requests[1].lparam, -4);
    EXPECT_EQ(requests[2].kind, ViewerRequestKind::kCopyData);
    EXPECT_EQ(requests[2].wparam, 7u);
    EXPECT_EQ(requests[2].dataKind, 4u);
    EXPECT_EQ(requests[2].data, std::string(text, sizeof text));
    // Finding and every send share one connection.
    EXPECT_EQ(viewer.Connections(), 1);
}

TEST_F(ViewerLink, ARestartedViewerIsReachedAgainAndAGoneOneIsNot) {
    ViewerHandle handle;
    {
        FakeViewer first("Vesk");
        handle = ViewerFind(m_link, "Vesk");
        ASSERT_FALSE(handle.empty());
        EXPECT_EQ(ViewerSendMessage(m_link, handle, 0x464, 2, 0), 1);
    }
    // The first viewer has ended with its block. The handle is still a well-formed path, but
    // nobody listens there, so the send fails although the link was connected before.
    EXPECT_EQ(ViewerSendMessage(m_link, handle, 0x464, 2, 0), 0);
    EXPECT_EQ(ViewerFind(m_link, "Vesk"), "");
    {
        FakeViewer second("Vesk");
        // The same handle names the endpoint, so it reaches the new viewer.
        EXPECT_EQ(ViewerSendMessage(m_link, handle, 0x464, 2, 41), 42);
        // The link had to connect anew, yet the message arrives once and not twice.
        EXPECT_EQ(second.Requests().size(), 1u);
    }
}

TEST_F(ViewerLink, ThreadsSendConcurrentlyAndEachGetsItsOwnAnswer) {
    FakeViewer viewer("Vesk");
    ViewerHandle handle = ViewerFind(m_link, "Vesk");
    ASSERT_FALSE(handle.empty());
    constexpr int kThreads = 4;
    constexpr int kMessages = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kMessages; ++i) {
                // Unique across threads, since i stays below 100000: message 5 of thread 2 sends
                // 200005 and must get 200006. An answer handed to the wrong thread would not
                // match.
                intptr_t value = t * 100000 + i;
                if (ViewerSendMessage(m_link, ViewerFind(m_link, "Vesk"), 0x464, 6, value) !=
                    value + 1)
                    ++wrong;
                // Lengths run from 0 to 6, so copy data without a single byte is sent as well.
                std::string text(static_cast<size_t>(i % 7), 'a');
                if (ViewerSendCopyData(m_link, handle, 0, 4, text.data(),
                                       static_cast<uint32_t>(text.size())) !=
                    static_cast<intptr_t>(text.size()))
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    // Two sends per round make 2 * 4 * 200 = 1600 requests; the ViewerFind calls add none.
    EXPECT_EQ(viewer.Requests().size(), static_cast<size_t>(2 * kThreads * kMessages));
}

// A backend that answers every call with a fixed value and counts them.
class CountingBackend : public IViewerBackend {
public:
    ViewerHandle Find(const std::string& title) override {
        ++calls;
        return "counted " + title;
    }
    intptr_t SendMessage(const ViewerHandle&, uint32_t, uintptr_t, intptr_t) override {
        ++calls;
        return 5;
    }
    intptr_t SendCopyData(const ViewerHandle&, uintptr_t, uintptr_t, const void*,
                          uint32_t) override {
        ++calls;
        return 6;
    }
    int calls = 0;
};

TEST_F(ViewerLink, EachCallGoesToTheBackendItIsGiven) {
    FakeViewer viewer("Vesk");
    CountingBackend backend;
    EXPECT_EQ(ViewerFind(backend, "Vesk"), "counted Vesk");
    // The arguments would reach the running viewer if the link were used, and it would answer 1
    // here and 2 to the copy data. The 5 and 6 can come only from the backend.
    EXPECT_EQ(ViewerSendMessage(backend, m_dir.Path() + "/Vesk", 0x464, 2, 0), 5);
    EXPECT_EQ(ViewerSendCopyData(backend, m_dir.Path() + "/Vesk", 0, 4, "x", 2), 6);
    EXPECT_EQ(backend.calls, 3);
    EXPECT_TRUE(viewer.Requests().empty());
    // The socket link reaches the viewer all the while.
    EXPECT_EQ(ViewerFind(m_link, "Vesk"), m_dir.Path() + "/Vesk");
    EXPECT_EQ(ViewerSendMessage(m_link, ViewerFind(m_link, "Vesk"), 0x464, 2, 0), 1);
    EXPECT_EQ(viewer.Requests().size(), 1u);
}

struct WireCase {
    const char* name;
    std::string payload;
    bool valid;
};

TEST(ViewerWire, RequestsRoundTripAndMalformedOnesAreRefused) {
    ViewerRequest message;
    message.kind = ViewerRequestKind::kMessage;
    message.message = 0x464;
    message.wparam = 9;
    message.lparam = -2;
    ViewerRequest copy;
    copy.kind = ViewerRequestKind::kCopyData;
    copy.wparam = 3;
    copy.dataKind = 4;
    // The length is given because the text holds a zero byte, where a plain literal would end
    // after "a".
    copy.data = std::string("a\0b", 3);

    for (const ViewerRequest& original : {message, copy}) {
        ViewerRequest decoded;
        ASSERT_TRUE(ViewerDecodeRequest(ViewerEncodeRequest(original), decoded));
        // Every field is compared whatever the kind, so one that was left unset in the original
        // must agree after decoding too.
        EXPECT_EQ(decoded.kind, original.kind);
        EXPECT_EQ(decoded.message, original.message);
        EXPECT_EQ(decoded.wparam, original.wparam);
        EXPECT_EQ(decoded.lparam, original.lparam);
        EXPECT_EQ(decoded.dataKind, original.dataKind);
        EXPECT_EQ(decoded.data, original.data);
    }
    // One byte for the kind and 24 for the fields. The message number goes low byte first, so
    // 0x464 begins 64 04.
    EXPECT_EQ(ViewerEncodeRequest(message).size(), 25u);
    EXPECT_EQ(ViewerEncodeRequest(message).substr(0, 3), std::string("\x01\x64\x04", 3));

    const std::string full = ViewerEncodeRequest(message);
    // A message has a fixed length, so 24 and 26 bytes are both refused. Copy data needs 16 bytes
    // after the kind and may end there: 15 are refused, while exactly 16 are valid and mean empty
    // data, the one entry here that decodes.
    const WireCase kMalformed[] = {
        {"Empty", "", false},
        {"UnknownKind", "\x03" + full.substr(1), false},
        {"MessageTooShort", full.substr(0, 24), false},
        {"MessageTooLong", full + "x", false},
        {"CopyDataWithoutHeader", std::string("\x02", 1) + std::string(15, '\0'), false},
        {"CopyDataEmpty", std::string("\x02", 1) + std::string(16, '\0'), true},
    };
    for (const WireCase& c : kMalformed) {
        SCOPED_TRACE(c.name);
        ViewerRequest decoded;
        EXPECT_EQ(ViewerDecodeRequest(c.payload, decoded), c.valid);
    }

    int64_t answer = 0;
    ASSERT_TRUE(ViewerDecodeAnswer(ViewerEncodeAnswer(-5), answer));
    EXPECT_EQ(answer, -5);
    // Seven bytes are too few for a 64-bit answer.
    EXPECT_FALSE(ViewerDecodeAnswer("1234567", answer));
}

}  // namespace
