/*
 * Entries from any thread are appended under one mutex, and OrderLogTake swaps the list out, so
 * each entry is handed over once.
 */
#include "tests/unit/station/orderlog.h"

#include <mutex>

#include "platform/trace/devtrace.h"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_entries;

}  // namespace

void OrderLogAdd(const std::string& entry) {
    std::lock_guard lock(g_mutex);
    g_entries.push_back(entry);
}

std::vector<std::string> OrderLogTake() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> entries;
    entries.swap(g_entries);
    return entries;
}

OrderLogTrace::OrderLogTrace() {
    DevTraceSetSink([](const std::string& line) { OrderLogAdd("Trace " + line); });
}

OrderLogTrace::~OrderLogTrace() {
    // An empty function takes the place of the sink.
    DevTraceSetSink({});
}
