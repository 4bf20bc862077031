/*
 * Sends messages to trace viewers from a thread of its own, so a tracing thread does not wait for
 * a viewer's answer. SendMessage and SendCopyData pack their arguments into a Message, Queue
 * appends or drops it, and Run sends the queued ones in order through the backend. Find remembers
 * its results, which Run marks stale when a viewer refuses a text. One mutex guards this shared
 * state and is released around backend calls.
 */
#include "platform/trace/viewersender.h"

#include <chrono>
#include <utility>

#include "platform/trace/devtrace.h"

CViewerSender::CViewerSender(IViewerBackend& viewers, IClock& clock, size_t queueBytes)
    : m_viewers(viewers), m_clock(clock), m_queueBytes(queueBytes), m_thread([this] { Run(); }) {}

CViewerSender::~CViewerSender() {
    // Must come before m_stop is set: Run returns on stop without sending what is still queued.
    // The wait is bounded, so a viewer that hangs can cost the remaining messages.
    WaitSent(kEndWaitMs);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_queued.notify_all();
    m_thread.join();
}

ViewerHandle CViewerSender::Find(const std::string& title) {
    const uint32_t now = m_clock.TickCount();
    {
        std::lock_guard lock(m_mutex);
        auto it = m_found.find(title);
        // The tick counter wraps; the difference of two ticks does not.
        if (it != m_found.end() && !it->second.stale && now - it->second.at < kFindAgainMs)
            return it->second.viewer;
        ++m_lookups;
    }
    // The look-up runs without the lock: it may take a while, and other threads find the
    // viewer that was found before meanwhile.
    ViewerHandle viewer = m_viewers.Find(title);
    std::lock_guard lock(m_mutex);
    // An empty handle is remembered too, so a missing viewer is not looked up again for every
    // line.
    m_found[title] = Found{viewer, now, false};
    return viewer;
}

intptr_t CViewerSender::SendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam) {
    Message queued;
    queued.viewer = viewer;
    queued.message = message;
    queued.wparam = wparam;
    queued.value = lparam;
    return Queue(std::move(queued));
}

intptr_t CViewerSender::SendCopyData(const ViewerHandle& viewer, uintptr_t wparam,
                                     uintptr_t dataKind, const void* data, uint32_t size) {
    if (size > 0 && !data) return 0;
    Message queued;
    queued.viewer = viewer;
    queued.copyData = true;
    queued.wparam = wparam;
    queued.value = static_cast<intptr_t>(dataKind);
    // The bytes are copied because the caller's buffer need not outlive this call.
    if (size > 0) queued.data.assign(static_cast<const char*>(data), size);
    return Queue(std::move(queued));
}

intptr_t CViewerSender::Queue(Message message) {
    if (message.viewer.empty()) return 0;
    message.bytes = message.data.size() + message.viewer.size() + kMessageBytes;
    uint64_t ended = 0;
    bool began = false;
    bool taken = false;
    size_t bytes = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) return 0;
        // Dropping starts at the bound but ends only at half of it, so the two notices do not
        // alternate with every message. With a bound of 1000, 900 bytes waiting and a message of
        // 200, dropping begins; it goes on until at most 500 bytes wait.
        if (m_full && m_bytes <= m_queueBytes / 2) {
            m_full = false;
            ended = m_runDropped;
            m_runDropped = 0;
        }
        // An empty queue takes even a message larger than the whole bound.
        if (!m_full && m_bytes + message.bytes > m_queueBytes && !m_messages.empty()) {
            m_full = true;
            began = true;
        }
        if (m_full) {
            ++m_dropped;
            ++m_runDropped;
        } else {
            m_bytes += message.bytes;
            m_messages.push_back(std::move(message));
            taken = true;
        }
        bytes = m_bytes;
    }
    if (taken) m_queued.notify_one();
    if (ended > 0) {
        DevTrace("CViewerSender: the trace viewer caught up; %llu messages for it were dropped\n",
                 static_cast<unsigned long long>(ended));
    }
    if (began) {
        DevTrace(
            "CViewerSender: %zu bytes of messages wait for the trace viewer, the bound of %zu "
            "bytes is reached: messages for it are dropped until half of them are sent\n",
            bytes, m_queueBytes);
    }
    // The viewer's own answer is not known yet, so 1 is returned for a queued message and for a
    // dropped one alike.
    return 1;
}

bool CViewerSender::WaitSent(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // The queue is already empty while its last message is still being sent, hence the second
    // condition.
    return m_sent.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_messages.empty() && !m_sending; });
}

uint64_t CViewerSender::Dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

uint64_t CViewerSender::Lookups() const {
    std::lock_guard lock(m_mutex);
    return m_lookups;
}

void CViewerSender::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_stop || !m_messages.empty(); });
        if (m_stop) return;
        Message message = std::move(m_messages.front());
        m_messages.pop_front();
        // The message being sent no longer counts towards the bound.
        m_bytes -= message.bytes;
        m_sending = true;
        lock.unlock();
        bool taken = true;
        if (message.copyData) {
            taken = m_viewers.SendCopyData(
                        message.viewer, message.wparam, static_cast<uintptr_t>(message.value),
                        message.data.data(), static_cast<uint32_t>(message.data.size())) != 0;
        } else {
            m_viewers.SendMessage(message.viewer, message.message, message.wparam, message.value);
        }
        lock.lock();
        m_sending = false;
        // A text the viewer did not take says that it has ended (or is another one): the next
        // look-up asks again instead of trusting what it found.
        if (!taken) {
            // Several titles may have led to the same handle, so the whole map is searched.
            for (auto& [title, found] : m_found) {
                if (found.viewer == message.viewer) found.stale = true;
            }
        }
        m_sent.notify_all();
    }
}
