#pragma once

// The event sink of the Tavrix server: subscribed at the connection point of the kept
// object, it receives the server's events and acknowledges in WinCC the message of every
// call a recipient signed, when the published settings ask for it. Every CallSigned goes to
// the page log, with the recipient the event names and, when the sink does not hand it on,
// why not. The CallSigned of this station's test page is recorded as the test's
// acknowledgement and acknowledges nothing in WinCC.

#include <cstdint>
#include <mutex>
#include <string>

#include "lib/utils/stopgate.h"
#include "pager/pagerlinks.h"
#include "platform/com/com.h"

class CTavrixEvSink : public IDispatchSink, private ComRefCount {
public:
    // A new sink with one reference, owned by the returned pointer.
    static ComPtr<CTavrixEvSink> Create();

    // Stores the links and subscribes at their kept object; false (with a trace line) when
    // the subscription failed, or at once once Stop has begun. The subscription holds no
    // extra reference on the sink. The links must stay until Exit returned.
    bool Init(const PagerLinks* links);
    // Stop, Join, then unsubscribes and forgets the links: when it returns no event uses them
    // any more, so the caller must not hold a lock that their calls take. A second call does
    // nothing but its trace line. The sink must stay alive until it has unsubscribed.
    void Exit();
    // No event reaches the links from now on; any thread, also from within an event.
    void Stop();
    // Returns once no event that came before Stop still uses the links (but the caller's own).
    void Join();
    // Handles one event text; always 0. Dropped once Stop has begun.
    int32_t HandleEvent(const std::string& text);

    // True while subscribed (a cookie is held).
    bool IsSubscribed() const;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Invoke(DISPID dispid, const std::string& argument, int32_t* result) override;

private:
    CTavrixEvSink() = default;
    ~CTavrixEvSink() override = default;

    // Event rules with the links that HandleEvent holds for the duration of the call; every
    // CallSigned goes to the page log.
    void HandleSigned(const PagerLinks& links, const std::string& clientCallId,
                      const std::string& recipient);

    // Every event passes it while it uses the links.
    CStopGate m_gate;
    mutable std::mutex m_mutex;
    const PagerLinks* m_pLinks = nullptr;  // guarded by m_mutex
    DWORD m_dwCookie = 0;                  // guarded by m_mutex
};
