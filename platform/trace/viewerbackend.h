#pragma once

// The implementation behind the free functions of viewerlink.h. main makes the link over the
// runtime folder's local endpoints (viewersocket.h) and hands it to the parts that trace;
// tests hand in one of their own that records what the trace link sends. Every method has the
// contract of the free function of the same name.

#include <cstdint>
#include <string>

#include "platform/trace/viewerlink.h"

class IViewerBackend {
public:
    virtual ~IViewerBackend() = default;

    virtual ViewerHandle Find(const std::string& title) = 0;
    virtual intptr_t SendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) = 0;
    virtual intptr_t SendCopyData(const ViewerHandle& viewer, uintptr_t wparam, uintptr_t dataKind,
                                  const void* data, uint32_t size) = 0;
};

// A link that never finds a viewer, so every line is dropped as when no viewer runs.
class CNoViewer final : public IViewerBackend {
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
