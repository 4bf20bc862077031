#pragma once

// The trace link over local sockets: a viewer is the endpoint of the runtime folder named by
// its title. main makes it and hands it to the parts that trace; the core reaches it only
// through viewerlink.h.

#include <memory>

#include "platform/trace/viewerbackend.h"

class CViewerSocketLink final : public IViewerBackend {
public:
    CViewerSocketLink();
    // Closes its connections; no thread may trace through it any more.
    ~CViewerSocketLink() override;
    CViewerSocketLink(const CViewerSocketLink&) = delete;
    CViewerSocketLink& operator=(const CViewerSocketLink&) = delete;

    ViewerHandle Find(const std::string& title) override;
    intptr_t SendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                         intptr_t lparam) override;
    intptr_t SendCopyData(const ViewerHandle& viewer, uintptr_t wparam, uintptr_t dataKind,
                          const void* data, uint32_t size) override;

    // One connection per viewer endpoint, shared by every thread.
    struct Link;

private:
    std::unique_ptr<Link> m_link;
};
