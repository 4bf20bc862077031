#include "lib/utils/tracelink.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "lib/utils/utils.h"
#include "platform/trace/viewerlink.h"

namespace {

constexpr char kViewerTitle[] = "Vesk";
constexpr uintptr_t kCopyDataText = 4;

}  // namespace

ViewerHandle CUtilsTraceLink::Found() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_found;
}

void CUtilsTraceLink::SetFound(const ViewerHandle& viewer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_found = viewer;
}

long UtilsTraceConnect(CUtilsTraceLink& link) {
    ViewerHandle viewer = ViewerFind(link.Viewers(), kViewerTitle);
    link.SetFound(viewer);
    if (viewer.empty()) return 0;
    return static_cast<long>(
        ViewerSendMessage(link.Viewers(), viewer, kUtilsTraceMessage, kUtilsTraceCodeConnect, 0));
}

void UtilsTraceCommand(CUtilsTraceLink& link, uint32_t value) {
    ViewerHandle viewer = link.Found();
    if (viewer.empty()) return;
    ViewerSendMessage(link.Viewers(), viewer, kUtilsTraceMessage, kUtilsTraceCodeCommand,
                      static_cast<intptr_t>(value));
}

void UtilsTraceText(CUtilsTraceLink& link, const std::string& text) {
    ViewerHandle viewer = link.Found();
    if (viewer.empty()) return;
    // The text goes in one piece with its terminating zero; a viewer that does not take it
    // gets it character by character. There is no main window to name as the sender.
    if (ViewerSendCopyData(link.Viewers(), viewer, 0, kCopyDataText, text.c_str(),
                           static_cast<uint32_t>(text.size() + 1)) != 0) {
        return;
    }
    for (char c : text) {
        ViewerSendMessage(link.Viewers(), viewer, kUtilsTraceMessage, kUtilsTraceCodeChar,
                          static_cast<intptr_t>(static_cast<signed char>(c)));
    }
}

void UtilsTrace(CUtilsTraceLink& link, const char* format, ...) {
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
    UtilsTraceText(link, std::string(buffer.data(), static_cast<size_t>(length)));
}
