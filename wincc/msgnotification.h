#pragma once

// Decoding of the message service's notifications: each real state change of a known
// message becomes one call of the alarm handler with a copy of the updated record, and a
// change of a message the catalogue does not hold is reported to it as not configured; a
// shutdown disconnects and tells the handler. Runs on the client's callback thread.

#include "lib/utils/diagnostics.h"
#include "platform/odk/odk.h"
#include "wincc/alarmhandler.h"
#include "wincc/wincccatalogue.h"
#include "wincc/winccconnection.h"

class CWinCCNotifications {
public:
    // All four must outlive the decoder.
    CWinCCNotifications(CWinCCCatalogue& catalogue, CWinCCConnection& connection,
                        IWinCCAlarmHandler& handler, IDiagnostics& diagnostics)
        : m_catalogue(catalogue),
          m_connection(connection),
          m_handler(handler),
          m_diagnostics(diagnostics) {}

    CWinCCNotifications(const CWinCCNotifications&) = delete;
    CWinCCNotifications& operator=(const CWinCCNotifications&) = delete;

    // One notification of the message service, with its item array and count.
    void MsgNotification(DWORD dwNotifyCode, const void* lpItems, DWORD dwItems);

private:
    void HandleNotifyItem(const char* codeName, WORD group, const unsigned char* item);

    CWinCCCatalogue& m_catalogue;
    CWinCCConnection& m_connection;
    IWinCCAlarmHandler& m_handler;
    IDiagnostics& m_diagnostics;
};
