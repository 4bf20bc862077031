#pragma once

// The station's diagnostics output: lines go to the trace viewer while diagnostics are on
// (the check box "&Diagnose" or the option "DEBUG"). The link, the pager and the station
// write here from any thread; each thread's lines stay whole.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "lib/utils/diagnostics.h"
#include "lib/utils/tracelink.h"

class CDiagnosticsLines : public IDiagnostics {
public:
    // viewers: the trace viewers the lines go to; they must outlive the output.
    CDiagnosticsLines(bool on, IViewerBackend& viewers) : m_bDiagnose(on), m_trace(viewers) {}

    void SetOn(bool on) { m_bDiagnose = on; }
    bool IsDiagnosticsOn() override { return m_bDiagnose; }
    // Sends the text to the trace viewer while diagnostics are on. A short text without a
    // line end is the start of a line that the same thread's next texts complete (the
    // link's Connect reports in parts); it is held and sent with them as one line.
    void WriteDiagnostics(const std::string& text) override;
    // Goes to the viewer also while diagnostics are off.
    void WriteAlways(const std::string& text) override;

private:
    std::atomic<bool> m_bDiagnose;
    CUtilsTraceLink m_trace;
    // Starts of diagnostics lines not yet sent, by the thread that writes them.
    std::mutex m_mutex;
    std::map<std::thread::id, std::string> m_Pending;
};
