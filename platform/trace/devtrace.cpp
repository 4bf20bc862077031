/*
 * Formats developer trace texts and hands them to one process-wide output: the installed sink, or
 * standard error in the locale's encoding. DevTrace ends in DevTraceText, which holds the sink
 * mutex while it writes, so traces of several threads do not mix.
 */
#include "platform/trace/devtrace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/trace/terminaltext.h"

namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void DevTraceText(const std::string& text) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
        // The mutex is held here and is not recursive, so a sink must neither trace nor replace
        // the sink itself.
        Sink()(text);
        return;
    }
    // The terminal reads standard error in the locale's encoding; the environment that names
    // it does not change while the program runs.
    static const std::string codeset = TraceLocaleCodeset();
    const std::string shown = TraceTerminalText(text, codeset);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void DevTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it runs on a copy and args stays whole for the second
    // pass.
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    DevTraceText(text);
}

void DevTraceSetSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}
