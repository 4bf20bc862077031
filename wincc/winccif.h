#pragma once

// The alarm link to the SCADA runtime: data-manager connection, the open message
// configuration, the running message service, the catalogue import and the decoding of
// runtime notifications into calls of the alarm handler interface (the six virtual
// operations below).
//
// Threads: the window thread drives the link (timer, import, catalogue file, dialogs);
// the client's callback thread delivers MsgNotification and dmConnect_CB, which may call
// Disconnect and the handlers; a third thread may acknowledge messages. The link
// serialises its state with two locks of its own, never holds one while it calls the
// SCADA client or a handler, and never holds both at once.

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/odk/odk.h"
#include "wincc/winccalarm.h"
#include "wincc/winccalarmarray.h"
#include "wincc/winccclass.h"

class CWinCCInterface {
public:
    CWinCCInterface();
    // Releases the members only; the owner disconnects and closes first.
    virtual ~CWinCCInterface();

    CWinCCInterface(const CWinCCInterface&) = delete;
    CWinCCInterface& operator=(const CWinCCInterface&) = delete;

    // ---- Alarm handler interface, in slot order; every default does nothing ------------

    // WinCC ended or the project was deactivated, after the link disconnected.
    virtual void OnShutdown() {}
    // The three alarm events get a copy of the updated catalogue record; no lock is held.
    virtual void OnAlarmNew(CWinCCAlarm /*alarm*/) {}
    virtual void OnAlarmSigned(CWinCCAlarm /*alarm*/) {}
    virtual void OnAlarmGone(CWinCCAlarm /*alarm*/) {}
    // Asked before a diagnostics line that costs formatting work.
    virtual bool IsDiagnosticsOn() { return false; }
    virtual void WriteDiagnostics(const std::string& /*text*/) {}

    // ---- Data-manager connection -------------------------------------------------------

    bool dmConnect();
    static BOOL dmConnect_CB(DWORD dwNotifyClass, DWORD dwNotifyCode, const void* lpvData,
                             DWORD dwItems, void* lpvUser);
    // True when a project runs; path receives its project file path.
    bool GetRuntimeProject(std::string& path);

    // ---- Message configuration ---------------------------------------------------------

    bool OpenProject(const std::string& path);
    void CloseProject();
    bool IsProjectOpen() const;

    // ---- Message service ---------------------------------------------------------------

    // An empty or absent server name starts the local service, any other the remote one.
    bool Connect(const char* serverName);
    bool Connect(const std::string& serverName) { return Connect(serverName.c_str()); }
    // Stops the message service and drops the data-manager connection; safe on any thread,
    // also from inside a notification.
    void Disconnect();
    // True while a message service id is held (also one whose start reported an error).
    bool IsConnected() const;
    // Value of the tag "@RedundantServerState", 0 when it cannot be read or is no integer.
    int32_t GetRedundancyState();

    // Acknowledges the message of record: marks the given record acknowledged (state 3),
    // then asks WinCC. The catalogue's own record is marked only by ResetMsgByNumber, so
    // that WinCC's acknowledged notification that follows is taken as no change.
    bool ResetMsg(CWinCCAlarm& record);
    // Acknowledges the catalogue record with that number; found (may be null) tells
    // whether the catalogue holds it. True when WinCC reported no error.
    bool ResetMsgByNumber(int32_t number, bool* found);

    // What the runtime reported of itself and of the project last connected or opened: its
    // version text (empty until a runtime answered) and whether the project's messages carry
    // priorities (false until a project said so). Any thread.
    std::string GetVersionText() const;
    bool HasMsgPriority() const;

    static BOOL MsgNotification(DWORD dwNotifyCode, const void* lpItems, DWORD dwItems,
                                void* lpvUser);

    // ---- Catalogue import --------------------------------------------------------------

    bool GetClassList();
    bool GetAlarmList(uint16_t mask, int targetBlock);
    static BOOL csEnumClasses_CB(const void* lpRecords, DWORD dwCount, void* lpvUser);
    static BOOL csEnumMessages_CB(const void* lpRecords, DWORD dwCount, void* lpvUser);
    // Replaces every @...@ span of the message text by the value field.
    void ReplaceValues(CWinCCAlarm& alarm) const;
    // The text that replaces the @...@ spans at the next import; any thread.
    void SetValueField(const std::string& valueField);
    std::string GetValueField() const;
    // The text-block mask and the recipient block of the last import (window thread).
    WORD GetTextBlocks() const { return m_wTextBlocks; }
    int GetTargetBlock() const { return m_nTargetBlock; }

    // ---- Catalogue operations of the window thread, each under the catalogue lock --------

    // Replaces the catalogue by the project's catalogue file (states start at 0 again).
    void LoadCatalogue(const std::string& project);
    // Takes the operator's choices from the file; live states are kept.
    void MergeCatalogue(const std::string& project, bool keepTargets);
    // Writes the catalogue file. False when it could not be written, which leaves the old
    // file whole and writes the diagnostics line "Saving <file> failed: <reason>".
    bool SaveCatalogue(const std::string& project);
    CWinCCAlarmArray GetAlarmsCopy() const;
    // The selection dialogs' hand-back. Records still in the catalogue under the same
    // number and position keep the states taken while the dialog was open.
    void SetAlarms(const CWinCCAlarmArray& alarms);
    CWinCCClassArray GetClassesCopy() const;
    bool IsCatalogueEmpty() const;

    // Locked copies of the connection state for other threads.
    DWORD GetServiceId() const;
    DWORD GetProjectHandle() const;
    CMN_ERROR GetLastError() const;

private:
    void SetError(const CMN_ERROR& error);
    // Asks the runtime for its version text and, with withProject, for the running project's
    // flags. The query's error record is its own: the contract's calls keep theirs.
    void LearnRuntimeInfo(bool withProject);
    // Asks for the flags of the open message configuration of that handle.
    void LearnProjectFlags(DWORD handle);
    void SetMsgPriority(bool available);
    void StoreAlarms(const CWinCCAlarmArray& alarms);
    void HandleNotifyItem(const char* codeName, WORD group, const unsigned char* item);
    static void ReplaceValueSpans(std::string& text, const std::string& valueField);

    mutable std::mutex m_csCatalog;
    mutable std::mutex m_csConnection;

    // The value field, the class list and the catalogue: read and written only under
    // m_csCatalog (the operations above take it).
    std::string m_strValueField;
    CWinCCClassArray m_Classes;
    CWinCCAlarmArray m_Alarms;
    // Service id, configuration handle, the error record of the last call, and what the
    // runtime reported of itself: read and written only under m_csConnection.
    DWORD m_dwService = 0;
    DWORD m_dwProject = 0;
    CMN_ERROR m_Error{};
    std::string m_strVersion;
    bool m_bMsgPriority = false;
    // Parameters of the running import, the value field among them, and the arrays it
    // builds before they are swapped in (window thread only).
    WORD m_wTextBlocks = 0;
    int m_nTargetBlock = 0;
    std::string m_strImportValueField;
    CWinCCClassArray m_ImportClasses;
    CWinCCAlarmArray m_ImportAlarms;
};
