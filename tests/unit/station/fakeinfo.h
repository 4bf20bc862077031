#pragma once

// The info component as a recording fake, registered under its class id: every call of a
// created instance is recorded, and creation can be made to fail.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com.h"

struct FakeInfo {
    HRESULT createError = S_OK;
    HRESULT callError = S_OK;

    // "ShowAbout(<appPath>|<altImagePath>)" and "ShowDiagnostics(<params>)".
    std::vector<std::string> Calls() const;
    int ObjectsAlive() const;

    mutable std::mutex m_mutex;
    std::vector<std::string> calls;
    int alive = 0;
};

void RegisterFakeInfo(const std::shared_ptr<FakeInfo>& info);
