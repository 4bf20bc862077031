#include "lib/utils/utils.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/trace/viewerlink.h"

namespace {

constexpr char kViewerTitle[] = "Vesk";
constexpr uintptr_t kCopyDataText = 4;

// The viewer found by the last UtilsTraceConnect. Every thread may trace, so the handle is
// read and written under the lock; the sends themselves run without it.
std::mutex g_viewerLock;
ViewerHandle g_viewer;

ViewerHandle CurrentViewer() {
    std::lock_guard<std::mutex> lock(g_viewerLock);
    return g_viewer;
}

}  // namespace

long UtilsTraceConnect() {
    ViewerHandle viewer = ViewerFind(kViewerTitle);
    {
        std::lock_guard<std::mutex> lock(g_viewerLock);
        g_viewer = viewer;
    }
    if (viewer.empty()) return 0;
    return static_cast<long>(
        ViewerSendMessage(viewer, kUtilsTraceMessage, kUtilsTraceCodeConnect, 0));
}

void UtilsTraceCommand(uint32_t value) {
    ViewerHandle viewer = CurrentViewer();
    if (viewer.empty()) return;
    ViewerSendMessage(viewer, kUtilsTraceMessage, kUtilsTraceCodeCommand,
                      static_cast<intptr_t>(value));
}

void UtilsTraceText(const std::string& text) {
    ViewerHandle viewer = CurrentViewer();
    if (viewer.empty()) return;
    // The text goes in one piece with its terminating zero; a viewer that does not take it
    // gets it character by character. There is no main window to name as the sender.
    if (ViewerSendCopyData(viewer, 0, kCopyDataText, text.c_str(),
                           static_cast<uint32_t>(text.size() + 1)) != 0) {
        return;
    }
    for (char c : text) {
        ViewerSendMessage(viewer, kUtilsTraceMessage, kUtilsTraceCodeChar,
                          static_cast<intptr_t>(static_cast<signed char>(c)));
    }
}

void UtilsTrace(const char* format, ...) {
    if (format == nullptr) return;
    std::vector<char> buffer(4096);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (length >= 0 && static_cast<size_t>(length) >= buffer.size()) {
        // Formatted again at the full length; when that much memory cannot be had, the
        // text that fitted the first buffer is sent.
        try {
            buffer.resize(static_cast<size_t>(length) + 1);
            length = std::vsnprintf(buffer.data(), buffer.size(), format, again);
        } catch (const std::bad_alloc&) {
            length = static_cast<int>(buffer.size() - 1);
        }
    }
    va_end(again);
    if (length < 0) return;
    UtilsTraceText(std::string(buffer.data(), static_cast<size_t>(length)));
}
