#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/com/com.h"
#include "platform/tavrix/link.h"

// One subscription at the server's event source: its own connection and a thread of the
// client that hands every event text to the sink.
class TavrixSubscription : public std::enable_shared_from_this<TavrixSubscription> {
public:
    // Subscribes at the server and starts delivering to sink, which it does not hold a
    // reference on. The HRESULT of a failed subscription.
    static HRESULT Start(IDispatchSink* sink, unsigned timeoutMs,
                         std::shared_ptr<TavrixSubscription>* subscription);
    ~TavrixSubscription();

    // Ends the subscription. When it returns, no Invoke runs and none will follow, except
    // when called from within the sink's own Invoke: that one finishes, no other follows.
    void Stop();
    // True when the server ended the subscription's connection (it went away or dropped
    // this client) rather than Stop: no event will come any more.
    bool Ended() const { return m_ended; }

private:
    explicit TavrixSubscription(IDispatchSink* sink) : m_sink(sink) {}
    void Deliver();

    IDispatchSink* m_sink;
    TavrixLink m_link;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_ended{false};
};
