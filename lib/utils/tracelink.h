#pragma once

// The trace-viewer link: the viewer whose title is "Vesk", looked up again by every
// UtilsTraceConnect, and the calls that send it a command or a text. Each link reaches the
// viewers through the backend it is handed, so two stations in one process each trace through
// their own.

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/trace/viewerbackend.h"

class CUtilsTraceLink {
public:
    // viewers must outlive the link.
    explicit CUtilsTraceLink(IViewerBackend& viewers) : m_viewers(viewers) {}
    CUtilsTraceLink(const CUtilsTraceLink&) = delete;
    CUtilsTraceLink& operator=(const CUtilsTraceLink&) = delete;

    IViewerBackend& Viewers() const { return m_viewers; }
    // The viewer found by the last UtilsTraceConnect (empty: none).
    ViewerHandle Found() const;
    void SetFound(const ViewerHandle& viewer);

private:
    IViewerBackend& m_viewers;
    // Every thread may trace, so the handle is read and written under the lock; the sends
    // themselves run without it.
    mutable std::mutex m_mutex;
    ViewerHandle m_found;
};

long UtilsTraceConnect(CUtilsTraceLink& link);
void UtilsTraceCommand(CUtilsTraceLink& link, uint32_t value);
void UtilsTraceText(CUtilsTraceLink& link, const std::string& text);
void UtilsTrace(CUtilsTraceLink& link, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
