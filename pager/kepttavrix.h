#pragma once

// The kept Tavrix object m_pTavrix: made and replaced on the window thread, read by the
// event sink on its own threads.

#include <mutex>

#include "platform/com/com.h"

class CKeptTavrix {
public:
    // Empty when it does not exist.
    ComPtr<IUnknown> Get() const;
    // Replaces the object (empty to drop it). The old one is released outside the lock:
    // releasing it ends its subscriptions, which waits for an event in progress.
    void Set(ComPtr<IUnknown> tavrix);

private:
    mutable std::mutex m_mutex;
    ComPtr<IUnknown> m_pTavrix;
};
