#include "platform/com/com.h"

namespace {

// Each thread remembers which apartment kind it joined and how often, so that every
// successful CoInitializeEx must be matched by one CoUninitialize before the thread leaves
// its apartment.
struct ApartmentState {
    DWORD kind = 0;
    unsigned count = 0;
};

thread_local ApartmentState t_apartment;

DWORD KindOf(DWORD coinit) {
    return (coinit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
}

}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD coinit) {
    if (reserved != nullptr) return E_INVALIDARG;
    const DWORD kind = KindOf(coinit);
    if (t_apartment.count == 0) {
        t_apartment.kind = kind;
        t_apartment.count = 1;
        return S_OK;
    }
    // A thread cannot change its apartment kind while it is initialised; the failed call
    // does not count and needs no CoUninitialize.
    if (t_apartment.kind != kind) return RPC_E_CHANGED_MODE;
    ++t_apartment.count;
    return S_FALSE;
}

void CoUninitialize() {
    if (t_apartment.count > 0) --t_apartment.count;
}
