#include "platform/trace/viewerbackend.h"

#include <atomic>

namespace {

// Every thread may trace while a test installs or removes its backend.
std::atomic<ViewerBackend*> g_backend{nullptr};
std::atomic<ViewerBackend*> g_default{nullptr};

// Without a link no viewer is ever found.
class NoViewer : public ViewerBackend {
public:
    ViewerHandle Find(const std::string& /*title*/) override { return {}; }
    intptr_t SendMessage(const ViewerHandle& /*viewer*/, uint32_t /*message*/, uintptr_t /*wparam*/,
                         intptr_t /*lparam*/) override {
        return 0;
    }
    intptr_t SendCopyData(const ViewerHandle& /*viewer*/, uintptr_t /*wparam*/,
                          uintptr_t /*dataKind*/, const void* /*data*/,
                          uint32_t /*size*/) override {
        return 0;
    }
};

}  // namespace

void ViewerSetDefaultBackend(ViewerBackend* backend) {
    g_default.store(backend);
}

void ViewerSetBackend(ViewerBackend* backend) {
    g_backend.store(backend);
}

ViewerBackend& ViewerCurrentBackend() {
    if (ViewerBackend* backend = g_backend.load()) return *backend;
    if (ViewerBackend* backend = g_default.load()) return *backend;
    static NoViewer none;
    return none;
}
