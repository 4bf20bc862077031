#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/com.h"
#include "platform/tavrix/link.h"
#include "platform/tavrix/subscription.h"
#include "platform/tavrix/tavrix.h"

// The object behind CLSID_Tavrix: the command interface over one connection to
// tavrix-sim, and the connection point of the event interface, one connection per
// subscription. Every method may be called from any thread.
class TavrixObject final : public ITavrixCommand,
                           public IConnectionPointContainer,
                           public ComRefCount {
public:
    // Connects and checks that the server accepted; the object on success.
    static HRESULT Create(const IID& iid, void** object);

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override;
    HRESULT Command(const std::string& command, std::string* result) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

private:
    // The connection point of the event interface, a part of the object that shares its
    // reference count.
    class EventPoint final : public IConnectionPoint {
    public:
        explicit EventPoint(TavrixObject* owner) : m_owner(owner) {}
        HRESULT QueryInterface(const IID& iid, void** object) override;
        ULONG AddRef() override { return m_owner->AddRef(); }
        ULONG Release() override { return m_owner->Release(); }
        HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
        HRESULT Unadvise(DWORD cookie) override;

    private:
        TavrixObject* m_owner;
    };

    TavrixObject() : m_point(this) {}
    ~TavrixObject() override;
    HRESULT Connect();
    HRESULT Advise(IUnknown* sink, DWORD* cookie);
    HRESULT Unadvise(DWORD cookie);
    // True once the object lost its server: its command connection was given up or one of
    // its subscriptions was ended by the server. Such an object stays broken, as a proxy
    // whose server process went away.
    bool IsLost();

    EventPoint m_point;
    std::mutex m_commandMutex;
    TavrixLink m_command;  // guarded by m_commandMutex; closed for good once lost
    std::mutex m_subscriptionMutex;
    std::map<DWORD, std::shared_ptr<TavrixSubscription>> m_subscriptions;
    DWORD m_nextCookie = 1;
};
