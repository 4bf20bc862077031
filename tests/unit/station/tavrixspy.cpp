/*
 * Wraps the objects of a fake Tavrix server so that their commands show up in the order log. The
 * registered factory builds one wrapper per creation, and Command writes its log entry before
 * passing the call on, so a command is logged even if the inner object then fails it. Requests for
 * other interfaces go straight to the wrapped object.
 */
#include "tests/unit/station/tavrixspy.h"

#include "platform/tavrix/tavrix.h"
#include "tests/unit/station/orderlog.h"

namespace {

class TavrixSpy : public ITavrixCommand, private ComRefCount {
public:
    explicit TavrixSpy(ComPtr<IUnknown> inner) : m_inner(std::move(inner)) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_ITavrixCommand) {
            ComPtr<ITavrixCommand> command;
            // The inner object is asked first, so a caller that wants ITavrixCommand gets the
            // inner object's own error; for IID_IUnknown the result is ignored.
            HRESULT hr = m_inner->QueryInterface(IID_ITavrixCommand, command.ReceiveVoid());
            if (iid == IID_ITavrixCommand && FAILED(hr)) return hr;
            *object = static_cast<ITavrixCommand*>(this);
            AddRef();
            return S_OK;
        }
        // The connection points are the fake server's own.
        return m_inner->QueryInterface(iid, object);
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override {
        ULONG remaining = 0;
        if (ReleaseImpl(&remaining)) delete this;
        return remaining;
    }

    HRESULT Command(const std::string& command, std::string* result) override {
        OrderLogAdd("Tavrix " + command);
        ComPtr<ITavrixCommand> inner;
        HRESULT hr = m_inner->QueryInterface(IID_ITavrixCommand, inner.ReceiveVoid());
        if (FAILED(hr)) return hr;
        return inner->Command(command, result);
    }

private:
    ~TavrixSpy() override = default;

    ComPtr<IUnknown> m_inner;
};

}  // namespace

void RegisterTavrixSpy(const std::shared_ptr<FakeTavrixServer>& server) {
    ComRegisterClass(CLSID_Tavrix, [server](const IID& iid, void** object) -> HRESULT {
        {
            // The lock covers only the read of createError and is released before
            // NewFakeTavrixObject works on the same server.
            std::lock_guard lock(server->m_mutex);
            if (FAILED(server->createError)) return server->createError;
        }
        auto* spy = new TavrixSpy(NewFakeTavrixObject(server));
        HRESULT hr = spy->QueryInterface(iid, object);
        // Drops the creator's reference: after a successful query the caller's own keeps the spy
        // alive, after a failed one this deletes it.
        spy->Release();
        return hr;
    });
}
