/*
 * Copies the pager's settings by value, so a later change to the record does not reach a snapshot
 * already taken.
 */
#include "pager/pagersnapshot.h"

#include "config/settings.h"

PagerSnapshot MakePagerSnapshot(const CMorlecSettings& settings, const std::string& serverName,
                                int32_t state) {
    // Fields start at the struct's defaults; one added there but not assigned below would keep its
    // default whatever the settings say.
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
    snapshot.m_strServerName = serverName;
    snapshot.m_nState = state;
    return snapshot;
}
