#include "station/diagnosticslines.h"

#include <cstdint>

#include "lib/utils/utils.h"

namespace {

// The trace viewer's command that starts a new block of lines.
constexpr uint32_t kTraceNewBlock = 0x80000000u;

// Longest start of a diagnostics line that is held for the rest of its line. A longer text
// without a line end is a line that formatting cut short, and goes out at once.
constexpr size_t kMaxPendingDiagnostics = 1024;

}  // namespace

void CDiagnosticsLines::WriteAlways(const std::string& text) {
    if (text.empty()) return;
    UtilsTraceConnect(m_trace);
    UtilsTraceCommand(m_trace, kTraceNewBlock);
    UtilsTraceText(m_trace, text);
}

void CDiagnosticsLines::WriteDiagnostics(const std::string& text) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto pending = m_Pending.find(std::this_thread::get_id());
        if (pending != m_Pending.end()) {
            line = std::move(pending->second);
            m_Pending.erase(pending);
        }
        if (!m_bDiagnose) return;
        line += text;
        // The viewer ends a line at every new block, so the parts of a line go out together.
        if (!line.empty() && line.back() != '\n' && line.size() < kMaxPendingDiagnostics) {
            m_Pending.emplace(std::this_thread::get_id(), std::move(line));
            return;
        }
    }
    if (line.empty()) return;
    UtilsTraceConnect(m_trace);
    UtilsTraceCommand(m_trace, kTraceNewBlock);
    UtilsTraceText(m_trace, line);
}
