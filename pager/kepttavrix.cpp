#include "pager/kepttavrix.h"

#include <utility>

ComPtr<IUnknown> CKeptTavrix::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pTavrix;
}

void CKeptTavrix::Set(ComPtr<IUnknown> tavrix) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_pTavrix, tavrix);
    }
    tavrix.Reset();
}
