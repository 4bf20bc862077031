/*
 * Stands in for a trace viewer: SendMessage and SendCopyData both pack their arguments into a
 * ViewerSent and go through Record, which picks the answer, stores the message and tells the
 * observer. Take and TakeTexts are built on TakeSent, so each of the three empties the same list.
 * One mutex guards that list, the answers, the running viewer and the observer.
 */
#include "tests/support/recordingviewer.h"

#include <cstdio>
#include <utility>

#include "lib/utils/utils.h"

namespace {

std::string Describe(const ViewerSent& sent) {
    if (sent.message == 0) {
        std::string text = sent.data;
        // Drops one zero at most, so a text sent without one stays whole and further zeros remain
        // visible.
        if (!text.empty() && text.back() == '\0') text.pop_back();
        return "text " + text;
    }
    char line[64];
    if (sent.message == kUtilsTraceMessage && sent.wparam == kUtilsTraceCodeConnect) {
        return "connect";
    } else if (sent.message == kUtilsTraceMessage && sent.wparam == kUtilsTraceCodeCommand) {
        // Cut to 32 bits, so a negative value keeps to eight digits: -1 reads "command FFFFFFFF".
        std::snprintf(line, sizeof line, "command %08X",
                      static_cast<unsigned>(static_cast<uint32_t>(sent.value)));
    } else if (sent.message == kUtilsTraceMessage && sent.wparam == kUtilsTraceCodeChar) {
        std::snprintf(line, sizeof line, "char %ld", static_cast<long>(sent.value));
    } else {
        std::snprintf(line, sizeof line, "message %X %lu %ld", static_cast<unsigned>(sent.message),
                      static_cast<unsigned long>(sent.wparam), static_cast<long>(sent.value));
    }
    return line;
}

}  // namespace

RecordingViewer::RecordingViewer() = default;

RecordingViewer::~RecordingViewer() = default;

void RecordingViewer::SetRunning(const ViewerHandle& viewer) {
    std::lock_guard lock(m_mutex);
    m_running = viewer;
    m_sent.clear();
}

void RecordingViewer::SetAnswers(intptr_t connect, intptr_t copyData) {
    std::lock_guard lock(m_mutex);
    m_connectAnswer = connect;
    m_copyDataAnswer = copyData;
}

void RecordingViewer::SetObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::vector<ViewerSent> RecordingViewer::TakeSent() {
    std::lock_guard lock(m_mutex);
    std::vector<ViewerSent> sent;
    sent.swap(m_sent);
    return sent;
}

std::vector<std::string> RecordingViewer::Take() {
    std::vector<std::string> messages;
    for (const ViewerSent& sent : TakeSent()) messages.push_back(Describe(sent));
    return messages;
}

std::vector<std::string> RecordingViewer::TakeTexts() {
    std::vector<std::string> texts;
    for (const std::string& message : Take()) {
        // No other description starts with "text ", and 5 is the length of that prefix: "text
        // Start" gives "Start".
        if (message.rfind("text ", 0) == 0) texts.push_back(message.substr(5));
    }
    return texts;
}

ViewerHandle RecordingViewer::Find(const std::string& title) {
    std::lock_guard lock(m_mutex);
    return title == "Vesk" ? m_running : ViewerHandle();
}

intptr_t RecordingViewer::SendMessage(const ViewerHandle& viewer, uint32_t message,
                                      uintptr_t wparam, intptr_t lparam) {
    return Record({viewer, message, wparam, lparam, {}});
}

intptr_t RecordingViewer::SendCopyData(const ViewerHandle& viewer, uintptr_t wparam,
                                       uintptr_t dataKind, const void* data, uint32_t size) {
    std::string bytes;
    // A null pointer or a size of 0 is recorded as an empty text.
    if (data && size > 0) bytes.assign(static_cast<const char*>(data), size);
    return Record({viewer, 0, wparam, static_cast<intptr_t>(dataKind), std::move(bytes)});
}

intptr_t RecordingViewer::Record(ViewerSent sent) {
    // Stays 0 for messages other than connect and copy data.
    intptr_t answer = 0;
    std::function<void(const std::string&)> observer;
    // Has to be made before sent is moved into the list below.
    const std::string description = Describe(sent);
    {
        std::lock_guard lock(m_mutex);
        if (sent.message == 0) {
            answer = m_copyDataAnswer;
        } else if (sent.message == kUtilsTraceMessage && sent.wparam == kUtilsTraceCodeConnect) {
            answer = m_connectAnswer;
        }
        m_sent.push_back(std::move(sent));
        observer = m_observer;
    }
    // Called through a copy and after the lock is released, so the observer may itself call Take
    // or SetObserver without blocking on m_mutex; the message is already in the list by then.
    if (observer) observer(description);
    return answer;
}
