#include "platform/com/com.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Registration {
    CLSID clsid;
    ComClassFactory factory;
};

// A handful of classes at most, so a vector searched in order is enough.
struct Registry {
    std::mutex m_mutex;
    std::vector<Registration> entries;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void ComRegisterClass(const CLSID& clsid, ComClassFactory factory) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    for (Registration& entry : registry.entries) {
        if (entry.clsid == clsid) {
            entry.factory = std::move(factory);
            return;
        }
    }
    registry.entries.push_back({clsid, std::move(factory)});
}

void ComUnregisterClass(const CLSID& clsid) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.m_mutex);
    std::erase_if(registry.entries,
                  [&](const Registration& entry) { return entry.clsid == clsid; });
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD /*context*/, const IID& iid,
                         void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The factory is copied out and called without the lock: creating an object may take
    // long (it can connect to a server) and may itself register or create classes.
    ComClassFactory factory;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.m_mutex);
        for (const Registration& entry : registry.entries) {
            if (entry.clsid == clsid) {
                factory = entry.factory;
                break;
            }
        }
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    HRESULT hr = factory(iid, object);
    if (FAILED(hr)) {
        *object = nullptr;
        return hr;
    }
    if (*object == nullptr) return E_NOINTERFACE;
    return hr;
}

HRESULT OleRun(IUnknown* object) {
    // Every object of this layer runs from its creation on.
    return object ? S_OK : E_INVALIDARG;
}
