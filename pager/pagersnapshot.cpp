/*
 * Copies settings, ServerName and redundancy state into one value and publishes it behind a shared
 * pointer, so that a reader keeps an unchanging copy while a newer one takes its place.
 */
#include "pager/pagersnapshot.h"

#include <utility>

#include "config/settings.h"

// m_bProjectOwned is not among the inputs and keeps its default, true; a caller that needs false
// must set it on the returned copy before Publish.
PagerSnapshot PagerMakeSnapshot(const CMorlecSettings& settings, const std::string& serverName,
                                int32_t state) {
    PagerSnapshot snapshot;
    snapshot.m_bSendAllMessages = settings.m_bSendAllMessages;
    snapshot.m_strDefaultTarget = settings.m_strDefaultTarget;
    snapshot.m_strTxtComming = settings.m_strTxtComming;
    snapshot.m_strTxtSigned = settings.m_strTxtSigned;
    snapshot.m_strTxtGoing = settings.m_strTxtGoing;
    snapshot.m_bUseMessagePriority = settings.m_bUseMessagePriority;
    snapshot.m_nHandleSigning = settings.m_nHandleSigning;
    snapshot.m_nHandleGoing = settings.m_nHandleGoing;
    snapshot.m_bSignTavrixToCC = settings.m_bSignTavrixToCC;
    snapshot.m_strProject = settings.m_strProject;
    snapshot.m_strServerName = serverName;
    snapshot.m_nState = state;
    return snapshot;
}

CPagerSnapshotBoard::CPagerSnapshotBoard() : m_current(std::make_shared<const PagerSnapshot>()) {}

void CPagerSnapshotBoard::Publish(PagerSnapshot snapshot) {
    auto next = std::make_shared<const PagerSnapshot>(std::move(snapshot));
    // next is declared before lock, so the swapped-out snapshot loses this reference only after
    // the mutex is free.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current.swap(next);
}

std::shared_ptr<const PagerSnapshot> CPagerSnapshotBoard::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}
