#include "platform/odk/odkbackend.h"

#include <atomic>
#include <cstring>

void OdkSetError(CMN_ERROR* error, DWORD code, const std::string& text) {
    if (!error) return;
    error->dwError1 = code;
    const size_t n = std::min(text.size(), sizeof(error->szErrorText) - 1);
    std::memcpy(error->szErrorText, text.data(), n);
    error->szErrorText[n] = '\0';
}

namespace {
std::atomic<OdkBackend*> g_backend{nullptr};
}

void OdkSetBackend(OdkBackend* backend) { g_backend.store(backend); }

OdkBackend& OdkCurrentBackend() {
    OdkBackend* backend = g_backend.load();
    return backend ? *backend : OdkDefaultBackend();
}
