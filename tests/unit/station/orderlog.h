#pragma once

// One ordered record of what leaves the station through its different doors: diagnostic
// texts at the trace viewer, developer trace lines and commands at the Tavrix server. Tests
// read from it in which order things happened. Any thread may add.

#include <string>
#include <vector>

void OrderLogAdd(const std::string& entry);
std::vector<std::string> OrderLogTake();

// Sends the developer trace into the log as "Trace <line>" while it lives.
class OrderLogTrace {
public:
    OrderLogTrace();
    ~OrderLogTrace();
    OrderLogTrace(const OrderLogTrace&) = delete;
    OrderLogTrace& operator=(const OrderLogTrace&) = delete;
};
