#include "platform/trace/viewerlink.h"

#include "platform/trace/viewerbackend.h"

ViewerHandle ViewerFind(const std::string& title) {
    return ViewerCurrentBackend().Find(title);
}

intptr_t ViewerSendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                           intptr_t lparam) {
    return ViewerCurrentBackend().SendMessage(viewer, message, wparam, lparam);
}

intptr_t ViewerSendCopyData(const ViewerHandle& viewer, uintptr_t wparam, uintptr_t dataKind,
                            const void* data, uint32_t size) {
    return ViewerCurrentBackend().SendCopyData(viewer, wparam, dataKind, data, size);
}
