#pragma once

// The alarm link to the SCADA runtime. It owns the connection (data manager, message
// configuration, message service), the catalogue store and the decoder of the runtime's
// notifications, and calls the alarm handler it is given. It runs the catalogue import and
// acknowledges messages by their catalogue record or number.
//
// Threads: the window thread drives the link (timer, import, catalogue file, dialogs);
// the client's callback thread delivers the notifications, which may call Disconnect and
// the handler; a third thread may acknowledge messages. Each part serialises its own state
// and never holds its lock while it calls the SCADA client or the handler.
//
// Stopping: once Stop has begun the link takes no new work. A notification or data-manager
// callback that comes then is dropped before it reaches the handler, an acknowledgement is
// answered as if the link were down (kLinkDown, false) without asking WinCC, and neither the
// data-manager connection nor a message service is made any more. Join returns once no call
// that came before is still in the link and the client holds no callback of it any more. The
// owner disconnects and closes the project before it stops the link.

#include <cstdint>
#include <string>

#include "lib/utils/diagnostics.h"
#include "lib/utils/stopgate.h"
#include "platform/odk/odk.h"
#include "wincc/alarmhandler.h"
#include "wincc/msgnotification.h"
#include "wincc/winccacknowledge.h"
#include "wincc/winccalarm.h"
#include "wincc/winccalarmarray.h"
#include "wincc/wincccatalogue.h"
#include "wincc/winccclass.h"
#include "wincc/winccconnection.h"

class CWinCCInterface : public IWinCCAckLink {
public:
    // scada is the client of the runtime; handler, diagnostics and scada must outlive the
    // link.
    CWinCCInterface(IWinCCAlarmHandler& handler, IDiagnostics& diagnostics, IOdkBackend& scada);
    // Stops and joins. Makes no call of the SCADA client's contract: the owner disconnects
    // and closes first.
    ~CWinCCInterface() override;

    CWinCCInterface(const CWinCCInterface&) = delete;
    CWinCCInterface& operator=(const CWinCCInterface&) = delete;

    CWinCCConnection& Connection() { return m_Connection; }
    const CWinCCConnection& Connection() const { return m_Connection; }
    CWinCCCatalogue& Catalogue() { return m_Catalogue; }
    const CWinCCCatalogue& Catalogue() const { return m_Catalogue; }

    // ---- Stopping --------------------------------------------------------------------------

    // Takes no new work from now on; any thread, also from within a notification.
    void Stop();
    // Waits until no call and no callback of the client is in the link any more (but the
    // caller's own), and drops the client's queued callbacks of it.
    void Join();

    // The message service's callback; lpvUser is the link that Connect registered. Always
    // TRUE.
    static BOOL MsgNotification(DWORD dwNotifyCode, const void* lpItems, DWORD dwItems,
                                void* lpvUser);

    // ---- Acknowledgement -----------------------------------------------------------------

    // Acknowledges the message of record: marks the given record acknowledged (state 3),
    // then asks WinCC. The catalogue's own record is marked only by ResetMsgByNumber, so
    // that WinCC's acknowledged notification that follows is taken as no change.
    bool ResetMsg(CWinCCAlarm& record);
    // Acknowledges the catalogue record with that number; found (may be null) tells
    // whether the catalogue holds it. True when WinCC reported no error.
    bool ResetMsgByNumber(int32_t number, bool* found, CMN_ERROR* error = nullptr);
    // ResetMsgByNumber, telling a link that is down (no message service, the runtime not
    // reached or no longer knowing the service) from WinCC's own refusal.
    WinCCAckResult TryAcknowledge(int32_t number, std::string* reason) override;

    // ---- Catalogue import ----------------------------------------------------------------

    bool GetClassList();
    bool GetAlarmList(uint16_t mask, int targetBlock);
    static BOOL csEnumClasses_CB(const void* lpRecords, DWORD dwCount, void* lpvUser);
    static BOOL csEnumMessages_CB(const void* lpRecords, DWORD dwCount, void* lpvUser);
    // The text-block mask and the recipient block of the last import (window thread).
    WORD GetTextBlocks() const { return m_wTextBlocks; }
    int GetTargetBlock() const { return m_nTargetBlock; }

    // Writes the catalogue file. False when it could not be written, which leaves the old
    // file whole and writes the diagnostics line "Saving <file> failed: <reason>". A text
    // that cannot be stored as it is gets a diagnostics line of its own.
    bool SaveCatalogue(IFsBackend& files, const std::string& project) {
        return WriteCatalogue(files, project) == CatalogueSave::kSaved;
    }
    // SaveCatalogue, telling a catalogue too large to be read back from one that could not
    // be written; the former is not written, with the diagnostics line "Saving <file>
    // refused: <reason>".
    CatalogueSave WriteCatalogue(IFsBackend& files, const std::string& project);

private:
    IDiagnostics& m_diagnostics;
    // Every call from another thread passes it; made first, so the parts below may use it.
    CStopGate m_gate;
    CWinCCCatalogue m_Catalogue;
    // The connection registers the link's callback with the message service; the decoder
    // is made after the connection, and the callback only runs once the link is whole.
    CWinCCConnection m_Connection;
    CWinCCNotifications m_Notifications;

    // Parameters of the running import, the value field among them, and the arrays it
    // builds before they are swapped in (window thread only).
    WORD m_wTextBlocks = 0;
    int m_nTargetBlock = 0;
    std::string m_strImportValueField;
    CWinCCClassArray m_ImportClasses;
    CWinCCAlarmArray m_ImportAlarms;
};
