/*
 * Collects what a link reports, and the lines of the developer trace, in vectors guarded by a
 * mutex, since entries may come from a thread other than the test's. Record is the one way into
 * the link's log, for handler calls and diagnostics alike. RunAndConnect starts the project that
 * Import then opens and reads.
 */
#include "tests/support/recordinglink.h"

#include <gtest/gtest.h>

#include "platform/trace/devtrace.h"

const char* const kTestProjectPath = "C:\\Projekte\\Linie1\\Linie1.MCP";

std::vector<std::string> RecordingLink::Log() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::vector<std::string> RecordingLink::TakeLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> log;
    log.swap(m_log);
    return log;
}

// Knows handler calls by their "On" prefix, as Record does for its thread check, so the entry of a
// new handler has to begin with it.
std::vector<std::string> RecordingLink::Events() const {
    std::vector<std::string> events;
    for (const std::string& entry : Log()) {
        if (entry.rfind("On", 0) == 0) events.push_back(entry);
    }
    return events;
}

void RecordingLink::Record(const std::string& entry) {
    if (m_backend && entry.rfind("On", 0) == 0 && !m_backend->OnCallbackThread())
        m_offThread = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(entry);
}

void RecordingLink::RecordAlarm(const char* handler, const CWinCCAlarm& alarm) {
    Record(std::string(handler) + " #" + std::to_string(alarm.GetNumber()) + " " +
           std::to_string(alarm.m_dwState));
}

TraceCapture::TraceCapture() {
    DevTraceSetSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    });
}

TraceCapture::~TraceCapture() {
    // The sink captured this, so it has to go before the object does.
    DevTraceSetSink({});
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void RunAndConnect(OdkInProcess& backend, CWinCCInterface& link) {
    backend.Engine().Run(MakeTestProject(), kTestProjectPath);
    // A failed ASSERT_TRUE returns from this function only; the calling test runs on.
    ASSERT_TRUE(link.Connection().Connect(""));
}

bool Import(CWinCCInterface& link, uint16_t mask, int targetBlock) {
    return link.Connection().OpenProject(kTestProjectPath) && link.GetClassList() &&
           link.GetAlarmList(mask, targetBlock);
}
