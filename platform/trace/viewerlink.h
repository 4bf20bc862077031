#pragma once

// The link to a trace viewer window, found by its title. On this platform a "window" is a
// local endpoint of that name in the runtime folder; a message is sent synchronously and
// the viewer's answer returned, as SendMessage does. Each call goes to the backend it is given
// first (viewerbackend.h): the socket link main made, or a test's own.

#include <cstddef>
#include <cstdint>
#include <string>

class IViewerBackend;

// Opaque handle of a found viewer (empty: none).
using ViewerHandle = std::string;

// Looks up a running viewer whose title is `title`; empty when none runs.
ViewerHandle ViewerFind(IViewerBackend& backend, const std::string& title);

// A window message (number, word parameter, long parameter). Returns the viewer's answer,
// 0 when the viewer is gone.
intptr_t ViewerSendMessage(IViewerBackend& backend, const ViewerHandle& viewer, uint32_t message,
                           uintptr_t wparam, intptr_t lparam);

// WM_COPYDATA with the data kind, byte count and data; wparam is the sender's window.
// Returns the viewer's answer, 0 when it did not take the data or is gone.
intptr_t ViewerSendCopyData(IViewerBackend& backend, const ViewerHandle& viewer, uintptr_t wparam,
                            uintptr_t dataKind, const void* data, uint32_t size);
