#pragma once

#include <functional>
#include <string>

// The developer trace: lines for the developer only, never for the operator. They go to
// standard error unless a test installed a sink.
void DevTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends one finished text to the developer trace.
void DevTraceText(const std::string& text);

// Replaces the output of the developer trace; an empty function restores standard error.
// Tests use it to see trace lines. Called on any thread; the sink is called under a lock.
void DevTraceSetSink(std::function<void(const std::string&)> sink);
