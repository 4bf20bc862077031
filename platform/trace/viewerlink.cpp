/*
 * Forwards each free function to the method of the same purpose on the backend the caller passes,
 * and returns its answer unchanged; no state is kept, so the backend alone decides how a viewer is
 * reached.
 */
#include "platform/trace/viewerlink.h"

#include "platform/trace/viewerbackend.h"

ViewerHandle ViewerFind(IViewerBackend& backend, const std::string& title) {
    return backend.Find(title);
}

intptr_t ViewerSendMessage(IViewerBackend& backend, const ViewerHandle& viewer, uint32_t message,
                           uintptr_t wparam, intptr_t lparam) {
    return backend.SendMessage(viewer, message, wparam, lparam);
}

intptr_t ViewerSendCopyData(IViewerBackend& backend, const ViewerHandle& viewer, uintptr_t wparam,
                            uintptr_t dataKind, const void* data, uint32_t size) {
    return backend.SendCopyData(viewer, wparam, dataKind, data, size);
}
