#include "platform/odk/odkselect.h"

#include <atomic>

#include "platform/odk/socketclient.h"

namespace {

// Calls come from any thread while a test installs or removes its backend.
std::atomic<OdkBackend*> g_backend{nullptr};

}  // namespace

void OdkSetBackend(OdkBackend* backend) {
    g_backend.store(backend);
}

OdkBackend& OdkCurrentBackend() {
    OdkBackend* backend = g_backend.load();
    return backend ? *backend : OdkDefaultBackend();
}
