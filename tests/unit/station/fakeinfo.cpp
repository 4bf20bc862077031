/*
 * Registers a creator for CLSID_MorlecInfo whose objects note each about or diagnostics call in a
 * FakeInfo instead of showing a window. The test and the objects share that FakeInfo, so errors
 * set by the test steer later creations and calls, and the live count shows whether the station
 * released what it created.
 */
#include "tests/unit/station/fakeinfo.h"

#include "platform/info/info.h"

namespace {

class FakeInfoObject : public IMorlecInfo, private ComRefCount {
public:
    explicit FakeInfoObject(std::shared_ptr<FakeInfo> info) : m_info(std::move(info)) {
        std::lock_guard lock(m_info->m_mutex);
        ++m_info->alive;
    }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IMorlecInfo)) return E_NOINTERFACE;
        *object = static_cast<IMorlecInfo*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override {
        ULONG remaining = 0;
        if (ReleaseImpl(&remaining)) delete this;
        return remaining;
    }

    HRESULT ShowAbout(const std::string& appPath, const std::string& altImagePath) override {
        return Record("ShowAbout(" + appPath + "|" + altImagePath + ")");
    }
    HRESULT ShowDiagnostics(const std::string& params) override {
        return Record("ShowDiagnostics(" + params + ")");
    }

private:
    ~FakeInfoObject() override {
        std::lock_guard lock(m_info->m_mutex);
        --m_info->alive;
    }
    HRESULT Record(const std::string& call) {
        std::lock_guard lock(m_info->m_mutex);
        // Noted before the error is returned, so a failing call still appears in Calls().
        m_info->calls.push_back(call);
        return m_info->callError;
    }

    std::shared_ptr<FakeInfo> m_info;
};

}  // namespace

std::vector<std::string> FakeInfo::Calls() const {
    std::lock_guard lock(m_mutex);
    return calls;
}

int FakeInfo::ObjectsAlive() const {
    std::lock_guard lock(m_mutex);
    return alive;
}

void RegisterFakeInfo(const std::shared_ptr<FakeInfo>& info) {
    ComRegisterClass(CLSID_MorlecInfo, [info](const IID& iid, void** object) -> HRESULT {
        {
            std::lock_guard lock(info->m_mutex);
            if (FAILED(info->createError)) return info->createError;
        }
        auto* created = new FakeInfoObject(info);
        HRESULT hr = created->QueryInterface(iid, object);
        // Gives up the creator's own reference. After a successful QueryInterface the caller's
        // reference remains; after E_NOINTERFACE none is left and the object deletes itself.
        created->Release();
        return hr;
    });
}
