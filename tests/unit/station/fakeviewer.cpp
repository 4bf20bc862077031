/*
 * Stands in for the link functions that find a viewer and send to it, and turns each accepted call
 * into a line of text. ViewerFind hands out a handle while the test has set the viewer running;
 * the send functions ignore that handle and record through Add. Add writes to the list that
 * FakeViewerTake empties and, with "Viewer " in front, to the order log.
 */
#include "tests/unit/station/fakeviewer.h"

#include <cstdio>
#include <mutex>

#include "lib/utils/utils.h"
#include "platform/trace/viewerlink.h"
#include "tests/unit/station/orderlog.h"

namespace {

std::mutex g_mutex;
bool g_running = false;
std::vector<std::string> g_messages;

void Add(const std::string& message) {
    {
        std::lock_guard lock(g_mutex);
        g_messages.push_back(message);
    }
    // Added after g_mutex is released, so the order log's own lock is not taken while this one is
    // held.
    OrderLogAdd("Viewer " + message);
}

}  // namespace

ViewerHandle ViewerFind(const std::string& title) {
    std::lock_guard lock(g_mutex);
    return g_running && title == "Vesk" ? ViewerHandle("vesk") : ViewerHandle();
}

intptr_t ViewerSendMessage(const ViewerHandle& /*viewer*/, uint32_t message, uintptr_t wparam,
                           intptr_t lparam) {
    if (message != kUtilsTraceMessage) return 0;
    if (wparam == kUtilsTraceCodeConnect) {
        Add("connect");
        return 1;
    }
    if (wparam == kUtilsTraceCodeCommand) {
        char text[32];
        // The narrowing to 32 bits keeps a negative lparam at eight digits: -1 gives "command
        // FFFFFFFF".
        std::snprintf(text, sizeof text, "command %08X",
                      static_cast<unsigned>(static_cast<uint32_t>(lparam)));
        Add(text);
    }
    return 0;
}

intptr_t ViewerSendCopyData(const ViewerHandle& /*viewer*/, uintptr_t /*wparam*/,
                            uintptr_t /*dataKind*/, const void* data, uint32_t size) {
    // The text comes with its terminating zero.
    std::string text(static_cast<const char*>(data), size);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    Add("text " + text);
    return 1;
}

void FakeViewerSetRunning(bool running) {
    std::lock_guard lock(g_mutex);
    g_running = running;
    g_messages.clear();
}

std::vector<std::string> FakeViewerTake() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> messages;
    messages.swap(g_messages);
    return messages;
}

std::vector<std::string> FakeViewerTakeTexts() {
    std::vector<std::string> texts;
    for (const std::string& message : FakeViewerTake()) {
        if (message.rfind("text ", 0) == 0) texts.push_back(message.substr(5));
    }
    return texts;
}
