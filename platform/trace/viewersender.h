#pragma once

// A viewer link that keeps the threads that trace off the viewer. It stands in front of
// another link (the socket link main makes): the viewer found by a title is remembered and
// looked up again only now and then (every kFindAgainMs, and at once after the viewer did not
// take a text), and each message is queued for a thread of its own that sends it to the
// viewer in order. A caller thus pays for a queued copy of its message, never for a look-up
// or the viewer's answer: a slow or hung viewer, and many lines, cost the alarm path nothing.
//
// A send returns 0 when no viewer was found, 1 otherwise: the viewer's own answer comes later
// and only tells the sender whether the viewer took a text. The queue is bounded by bytes: a
// message that finds it full is dropped and counted, and so is every one after it until the
// queue has come down to half its bound; the start and the end of such a run, with its count,
// are each said in a line of the developer trace (standard error), whatever the diagnostics
// switch says. A dropped message answers 1 as well, as the caller could do nothing better
// with it: a text answered 0 would be sent again character by character, into the same full
// queue.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/trace/viewerbackend.h"

class CViewerSender final : public IViewerBackend {
public:
    // How long a found viewer (or the finding that none runs) is kept before the next look-up.
    static constexpr uint32_t kFindAgainMs = 1000;
    // What the queued messages may hold: some 60,000 lines of diagnostics, the lines of a
    // backlog of tens of thousands of changes.
    static constexpr size_t kDefaultQueueBytes = 32u << 20;
    // What one queued message costs beside its data.
    static constexpr size_t kMessageBytes = 96;

    // viewers and clock must outlive the sender.
    CViewerSender(IViewerBackend& viewers, IClock& clock, size_t queueBytes = kDefaultQueueBytes);
    // Sends what is queued, for at most kEndWaitMs, then ends the thread.
    ~CViewerSender() override;
    CViewerSender(const CViewerSender&) = delete;
    CViewerSender& operator=(const CViewerSender&) = delete;

    static constexpr int kEndWaitMs = 2000;

    ViewerHandle Find(const std::string& title) override;
    intptr_t SendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                         intptr_t lparam) override;
    intptr_t SendCopyData(const ViewerHandle& viewer, uintptr_t wparam, uintptr_t dataKind,
                          const void* data, uint32_t size) override;

    // Waits until every message queued so far was handed to the viewer; false after the
    // deadline.
    bool WaitSent(int timeoutMs);
    // Messages dropped so far because the queue was full, and look-ups made of the viewer.
    uint64_t Dropped() const;
    uint64_t Lookups() const;

private:
    struct Message {
        ViewerHandle viewer;
        bool copyData = false;
        uint32_t message = 0;
        uintptr_t wparam = 0;
        intptr_t value = 0;  // lparam, or the data kind of copy data
        std::string data;
        size_t bytes = 0;
    };
    struct Found {
        ViewerHandle viewer;
        uint32_t at = 0;
        bool stale = false;
    };

    intptr_t Queue(Message message);
    void Run();

    IViewerBackend& m_viewers;
    IClock& m_clock;
    const size_t m_queueBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;      // a message was queued, or the sender stops
    std::condition_variable m_sent;        // a message was sent, or the queue ran dry
    std::deque<Message> m_messages;        // guarded by m_mutex
    size_t m_bytes = 0;                    // guarded by m_mutex
    bool m_sending = false;                // guarded by m_mutex: a message is with the viewer
    bool m_stop = false;                   // guarded by m_mutex
    bool m_full = false;                   // guarded by m_mutex: dropping until half is sent
    uint64_t m_dropped = 0;                // guarded by m_mutex
    uint64_t m_runDropped = 0;             // guarded by m_mutex: drops of the run going on
    uint64_t m_lookups = 0;                // guarded by m_mutex
    std::map<std::string, Found> m_found;  // guarded by m_mutex, by title
    std::thread m_thread;
};
