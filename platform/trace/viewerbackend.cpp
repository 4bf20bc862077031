#include "platform/trace/viewerbackend.h"

#include <atomic>

namespace {

// Every thread may trace while a test installs or removes its backend.
std::atomic<ViewerBackend*> g_backend{nullptr};

}  // namespace

void ViewerSetBackend(ViewerBackend* backend) {
    g_backend.store(backend);
}

ViewerBackend& ViewerCurrentBackend() {
    ViewerBackend* backend = g_backend.load();
    return backend ? *backend : ViewerDefaultBackend();
}
