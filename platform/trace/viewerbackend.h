#pragma once

// The implementation behind the free functions of viewerlink.h. The program installs the link
// over the runtime folder's local endpoints (viewersocket.h) as the default at its start;
// tests install one of their own that records what the trace link sends. Every method has the
// contract of the free function of the same name.

#include <cstdint>
#include <string>

#include "platform/trace/viewerlink.h"

class ViewerBackend {
public:
    virtual ~ViewerBackend() = default;

    virtual ViewerHandle Find(const std::string& title) = 0;
    virtual intptr_t SendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) = 0;
    virtual intptr_t SendCopyData(const ViewerHandle& viewer, uintptr_t wparam, uintptr_t dataKind,
                                  const void* data, uint32_t size) = 0;
};

// Installs the default backend, the one every call uses while no other is installed (null:
// none). The caller keeps it alive while it is installed; the program sets it once at start.
void ViewerSetDefaultBackend(ViewerBackend* backend);
// Installs a backend for every following call (null: the default backend again).
// The caller keeps the backend alive while it is installed.
void ViewerSetBackend(ViewerBackend* backend);
// The installed backend, or else the default one, or else one that finds no viewer, so every
// line is dropped as when no viewer runs.
ViewerBackend& ViewerCurrentBackend();

// Installs a backend for the lifetime of the object and the default backend again at its
// end, on every path out of the scope that made it.
class ViewerBackendScope {
public:
    explicit ViewerBackendScope(ViewerBackend& backend) { ViewerSetBackend(&backend); }
    ~ViewerBackendScope() { ViewerSetBackend(nullptr); }
    ViewerBackendScope(const ViewerBackendScope&) = delete;
    ViewerBackendScope& operator=(const ViewerBackendScope&) = delete;
};
