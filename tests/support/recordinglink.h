#pragma once

// A link that records every handler call and diagnostics text in one ordered log, an
// in-process station with a small project, and a capture of the developer trace.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "sim/wincc/inprocess.h"
#include "tests/support/plantproject.h"
#include "wincc/winccif.h"

// A handler that is its own link, as the station wires one to the other.
class RecordingLink : public IWinCCAlarmHandler, public IDiagnostics, public CWinCCInterface {
public:
    // The link calls backend, on whose callback thread every handler must run.
    explicit RecordingLink(OdkInProcess& backend)
        : CWinCCInterface(static_cast<IWinCCAlarmHandler&>(*this),
                          static_cast<IDiagnostics&>(*this), backend),
          m_backend(&backend) {}

    void OnShutdown() override { Record("OnShutdown"); }
    void OnAlarmNew(CWinCCAlarm alarm) override { RecordAlarm("OnAlarmNew", alarm); }
    void OnAlarmSigned(CWinCCAlarm alarm) override { RecordAlarm("OnAlarmSigned", alarm); }
    void OnAlarmGone(CWinCCAlarm alarm) override { RecordAlarm("OnAlarmGone", alarm); }
    void OnAlarmNotConfigured(int32_t number, uint32_t state) override {
        Record("OnAlarmNotConfigured #" + std::to_string(number) + " " + std::to_string(state));
    }
    bool IsDiagnosticsOn() override { return m_diagnostics; }
    void WriteDiagnostics(const std::string& text) override { Record(text); }

    // Handler calls read "OnAlarmNew #<number> <state>" (also "OnAlarmNotConfigured"); diagnostics
    // texts are verbatim.
    std::vector<std::string> Log() const;
    std::vector<std::string> TakeLog();
    // Handler calls only, without the diagnostics.
    std::vector<std::string> Events() const;
    // Set when a handler ran on a thread other than the backend's callback thread.
    bool HandlerOffCallbackThread() const { return m_offThread; }

    std::atomic<bool> m_diagnostics{false};

private:
    void Record(const std::string& entry);
    void RecordAlarm(const char* handler, const CWinCCAlarm& alarm);

    const OdkInProcess* m_backend;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::atomic<bool> m_offThread{false};
};

// Captures the developer trace for the lifetime of the object.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Project path that the station answers and opens.
extern const char* const kTestProjectPath;

// Runs the test project on the station and connects the link's message service.
void RunAndConnect(OdkInProcess& backend, CWinCCInterface& link);

// Imports the running project's catalogue into the link (open, classes, messages).
bool Import(CWinCCInterface& link, uint16_t mask = 0, int targetBlock = 0);
