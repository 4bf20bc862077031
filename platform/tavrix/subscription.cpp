#include "platform/tavrix/subscription.h"

#include <string>

#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/wire.h"
#include "platform/text/latin1.h"

namespace {

HRESULT LinkError(TavrixLink::Status status) {
    switch (status) {
        case TavrixLink::Status::kOk:
            return S_OK;
        case TavrixLink::Status::kTimeout:
            return RPC_E_TIMEOUT;
        case TavrixLink::Status::kRefused:
            return RPC_E_SERVER_UNAVAILABLE;
        case TavrixLink::Status::kNotRunning:
        case TavrixLink::Status::kDisconnected:
            break;
    }
    return RPC_E_DISCONNECTED;
}

}  // namespace

HRESULT TavrixSubscription::Start(IDispatchSink* sink, unsigned timeoutMs,
                                  std::shared_ptr<TavrixSubscription>* subscription) {
    std::shared_ptr<TavrixSubscription> created(new TavrixSubscription(sink));
    TavrixLink::Status status = created->m_link.Open(timeoutMs);
    if (status == TavrixLink::Status::kOk) status = created->m_link.Send(kTavrixSubscribe);
    std::string answer;
    if (status == TavrixLink::Status::kOk) status = created->m_link.Receive(&answer, timeoutMs);
    if (status != TavrixLink::Status::kOk) return LinkError(status);
    if (answer != kTavrixSubscribed) return RPC_E_DISCONNECTED;
    // The thread keeps the subscription alive, so Stop called from the sink itself can let
    // it run out on its own.
    created->m_thread = std::thread([self = created] { self->Deliver(); });
    *subscription = std::move(created);
    return S_OK;
}

TavrixSubscription::~TavrixSubscription() {
    // Only reached after Stop, or when Start failed before the thread ran.
    if (m_thread.joinable()) m_thread.detach();
}

void TavrixSubscription::Stop() {
    m_stopping = true;
    m_link.Shutdown();
    if (!m_thread.joinable()) return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

void TavrixSubscription::Deliver() {
    std::string frame;
    while (!m_stopping) {
        if (m_link.Receive(&frame, 0) != TavrixLink::Status::kOk) {
            // Without Stop, the end of the connection is the server's doing.
            if (!m_stopping) m_ended = true;
            break;
        }
        if (!frame.starts_with(kTavrixEvent)) continue;
        // Checked again after the wait: Stop may have come while the frame arrived, and a
        // stopped subscription must not call the sink.
        if (m_stopping) break;
        int32_t result = 0;
        const std::string text =
            TextUtf8ToLatin1(std::string_view(frame).substr(kTavrixEvent.size()));
        m_sink->Invoke(kTavrixDispIdHandleEvent, text, &result);
    }
}
