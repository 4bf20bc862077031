#pragma once

// A trace viewer that records what the trace link sends it, handed to the parts that trace in
// place of the socket link. It answers as a viewer that takes every text in one
// piece; a test may change the answers to reach the link's other paths.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/trace/viewerbackend.h"

// One message as the viewer got it. Copy data has message 0, its data kind as value and
// its bytes (with the text's terminating zero) as data.
struct ViewerSent {
    ViewerHandle viewer;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t value = 0;
    std::string data;
};

class RecordingViewer : public IViewerBackend {
public:
    RecordingViewer();
    ~RecordingViewer() override;
    RecordingViewer(const RecordingViewer&) = delete;
    RecordingViewer& operator=(const RecordingViewer&) = delete;

    // The viewer that a search for "Vesk" finds ("": none runs); forgets every message.
    void SetRunning(const ViewerHandle& viewer);
    void SetRunning(bool running) { SetRunning(running ? ViewerHandle("vesk") : ViewerHandle()); }
    // What the viewer answers to the trace link's connect message and to copy data.
    void SetAnswers(intptr_t connect, intptr_t copyData);
    // Called with each message as Take() describes it, outside the viewer's lock, so that a
    // test can put the messages into one order with what else the program does.
    void SetObserver(std::function<void(const std::string&)> observer);

    // Every message so far, as sent, and forgets them.
    std::vector<ViewerSent> TakeSent();
    // Every message so far as "connect", "command XXXXXXXX", "char N" and "text <text>"
    // (without its zero), and forgets them.
    std::vector<std::string> Take();
    // The texts only, and forgets every message.
    std::vector<std::string> TakeTexts();

    ViewerHandle Find(const std::string& title) override;
    intptr_t SendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                         intptr_t lparam) override;
    intptr_t SendCopyData(const ViewerHandle& viewer, uintptr_t wparam, uintptr_t dataKind,
                          const void* data, uint32_t size) override;

private:
    intptr_t Record(ViewerSent sent);

    std::mutex m_mutex;
    ViewerHandle m_running;
    intptr_t m_connectAnswer = 1;
    intptr_t m_copyDataAnswer = 1;
    std::function<void(const std::string&)> m_observer;
    std::vector<ViewerSent> m_sent;
};
