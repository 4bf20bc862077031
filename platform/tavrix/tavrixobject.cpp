#include "platform/tavrix/tavrixobject.h"

#include <atomic>
#include <utility>
#include <vector>

#include "platform/tavrix/tavrixclass.h"
#include "platform/tavrix/wire.h"
#include "platform/text/latin1.h"

namespace {

std::atomic<unsigned> g_timeoutMs{5000};

}  // namespace

void TavrixSetTimeout(unsigned milliseconds) {
    g_timeoutMs = milliseconds > 0 ? milliseconds : 1;
}
unsigned TavrixTimeout() {
    return g_timeoutMs;
}

void TavrixRegisterClass() {
    ComRegisterClass(CLSID_Tavrix, &TavrixObject::Create);
}

HRESULT TavrixObject::Create(const IID& iid, void** object) {
    auto* created = new TavrixObject();
    HRESULT hr = created->Connect();
    if (SUCCEEDED(hr)) hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

HRESULT TavrixObject::Connect() {
    // Acceptance is the greeting the server writes on accept, so creating an object costs
    // no round trip of its own.
    switch (m_command.Open(TavrixTimeout())) {
        case TavrixLink::Status::kOk:
            return S_OK;
        case TavrixLink::Status::kNotRunning:
            return CO_E_SERVER_EXEC_FAILURE;
        default:
            return RPC_E_SERVER_UNAVAILABLE;
    }
}

TavrixObject::~TavrixObject() {
    std::map<DWORD, std::shared_ptr<TavrixSubscription>> subscriptions;
    {
        std::lock_guard lock(m_subscriptionMutex);
        subscriptions.swap(m_subscriptions);
    }
    for (auto& [cookie, subscription] : subscriptions) subscription->Stop();
}

ULONG TavrixObject::Release() {
    ULONG left = 0;
    if (ReleaseImpl(&left)) delete this;
    return left;
}

HRESULT TavrixObject::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITavrixCommand) {
        *object = static_cast<ITavrixCommand*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT TavrixObject::Command(const std::string& command, std::string* result) {
    if (result == nullptr) return E_POINTER;
    result->clear();
    std::string frame(kTavrixCommand);
    frame += TextLatin1ToUtf8(command);
    std::lock_guard lock(m_commandMutex);
    if (!m_command.IsOpen()) return RPC_E_DISCONNECTED;
    TavrixLink::Status status = m_command.Send(frame);
    std::string answer;
    if (status == TavrixLink::Status::kOk) status = m_command.Receive(&answer, TavrixTimeout());
    if (status == TavrixLink::Status::kOk && !answer.starts_with(kTavrixResult)) {
        status = TavrixLink::Status::kDisconnected;
    }
    if (status != TavrixLink::Status::kOk) {
        // A late answer would be taken for the next command's, so the connection is given
        // up; every later command fails as on a server that went away.
        m_command.Close();
        return status == TavrixLink::Status::kTimeout ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
    }
    *result = TextUtf8ToLatin1(std::string_view(answer).substr(kTavrixResult.size()));
    return S_OK;
}

bool TavrixObject::IsLost() {
    {
        std::lock_guard lock(m_commandMutex);
        if (!m_command.IsOpen()) return true;
    }
    std::lock_guard lock(m_subscriptionMutex);
    for (const auto& [cookie, subscription] : m_subscriptions) {
        if (subscription->Ended()) return true;
    }
    return false;
}

HRESULT TavrixObject::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (!(iid == DIID_ITavrixEvents)) return CONNECT_E_NOCONNECTION;
    // Finding the connection point is where a client of a server that went away learns of
    // it, as through a proxy; the object must then be created again.
    if (IsLost()) return RPC_E_DISCONNECTED;
    m_point.AddRef();
    *point = &m_point;
    return S_OK;
}

HRESULT TavrixObject::Advise(IUnknown* sink, DWORD* cookie) {
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    if (IsLost()) return RPC_E_DISCONNECTED;
    IDispatchSink* dispatch = nullptr;
    if (FAILED(sink->QueryInterface(DIID_ITavrixEvents, reinterpret_cast<void**>(&dispatch))) ||
        dispatch == nullptr) {
        return CONNECT_E_CANNOTCONNECT;
    }
    // The subscription holds no reference of its own: the sink's owner keeps it alive until
    // it unsubscribes.
    dispatch->Release();
    std::shared_ptr<TavrixSubscription> subscription;
    HRESULT hr = TavrixSubscription::Start(dispatch, TavrixTimeout(), &subscription);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(m_subscriptionMutex);
    DWORD next = m_nextCookie++;
    if (next == 0) next = m_nextCookie++;
    m_subscriptions.emplace(next, std::move(subscription));
    *cookie = next;
    return S_OK;
}

HRESULT TavrixObject::Unadvise(DWORD cookie) {
    std::shared_ptr<TavrixSubscription> subscription;
    {
        std::lock_guard lock(m_subscriptionMutex);
        auto found = m_subscriptions.find(cookie);
        if (found == m_subscriptions.end()) return CONNECT_E_NOCONNECTION;
        subscription = std::move(found->second);
        m_subscriptions.erase(found);
    }
    // Stopped outside the lock: the sink may be inside Invoke and call back into the object.
    subscription->Stop();
    return S_OK;
}

HRESULT TavrixObject::EventPoint::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TavrixObject::EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
    return m_owner->Advise(sink, cookie);
}

HRESULT TavrixObject::EventPoint::Unadvise(DWORD cookie) {
    return m_owner->Unadvise(cookie);
}
