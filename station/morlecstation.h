#pragma once

// The station: everything the main window does that is not drawing. It is the alarm link
// (CWinCCInterface) and the pager's owner (CPagerOwner), and owns the settings record, the
// alarm forwarder, the kept Tavrix object, the event sink and the recipient list. It runs
// the one-second supervision of the SCADA connection, the settings page's change handlers,
// the opening and the orderly end, and talks to the window through CStationView.
//
// Threads: everything below runs on the window thread, except the alarm handler interface,
// GetPagerSnapshot, IsDiagnosticsOn, WriteDiagnostics, ResetMsgByNumber and GetTavrix,
// which the link's callback thread and the Tavrix event threads call. The settings,
// ServerName and m_nState are changed by the window thread only, always under m_csShared,
// and read by the other threads only under it; the window thread reads them without it.
// No lock of the station is held while another process is called.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/mirror.h"
#include "config/settings.h"
#include "lib/utils/utils.h"
#include "pager/alarmforwarder.h"
#include "pager/pagerowner.h"
#include "pager/tavrixevsink.h"
#include "pager/tavrixrenewal.h"
#include "platform/com/com.h"
#include "station/stationview.h"
#include "wincc/winccif.h"

class CMorlecStation : public CWinCCInterface, public CPagerOwner, private CMirrorOwner {
public:
    // Constructed on the window thread, which it remembers; debug is the option "DEBUG".
    // The view must outlive the station; the constructor does not call it yet.
    CMorlecStation(CStationView& view, bool debug);
    // Closes what Close has not closed yet.
    ~CMorlecStation() override;

    CMorlecStation(const CMorlecStation&) = delete;
    CMorlecStation& operator=(const CMorlecStation&) = delete;

    // ---- Opening and ending ------------------------------------------------------------

    // The window's initialisation: settings, controls, kept Tavrix object, recipient list,
    // project, event sink and, when the sink subscribed, the supervision's first tick.
    void Open();
    // The close command: by "OnCloseAction" hide, minimise, end, or do nothing.
    void OnClose();
    // A system command; true when handled (About, end, close), false for the default.
    bool OnSysCommand(uint32_t command);
    // Ends the window's loop.
    void EndProgram();
    // The destruction order: Disconnect, CloseProject, sink Exit, "[exit()]" when
    // ExitTavrixOnClose, release of the kept object. The supervision stops for good.
    void Close();
    // The desktop session ends: "[exit()]" whatever the settings say, then EndProgram.
    void OnSessionEnd();

    // ---- Supervision -------------------------------------------------------------------

    // Starts the supervision timer with the first delay.
    void StartSupervision(uint32_t firstDelay);
    // The timer fired: one supervision tick, then the timer again with 1,000 ms.
    void OnTimer();

    // ---- Control events, forwarded by the window --------------------------------------

    void OnClicked(int id);           // buttons and check boxes
    void OnSelectionChanged(int id);  // combo boxes
    void OnTextChanged(int id);       // edits and the edit of combo 1027

    // Applies a project path: stores it, derives ServerName, caption, the project's
    // message configuration, the enabling of 1019 and 1031 and the catalogue file.
    void SetProject(const std::string& path);

    // ---- Alarm handler interface and pager owner ---------------------------------------

    // Ends the program when "TerminateOnShutdown" is set; called on another thread, it is
    // handed to the window thread.
    void OnShutdown() override;
    void OnAlarmNew(CWinCCAlarm alarm) override;
    void OnAlarmSigned(CWinCCAlarm alarm) override;
    void OnAlarmGone(CWinCCAlarm alarm) override;
    bool IsDiagnosticsOn() override;
    // Sends the text to the trace viewer while diagnostics are on. A short text without a
    // line end is the start of a line that the same thread's next texts complete (the
    // link's Connect reports in parts); it is held and sent with them as one line.
    void WriteDiagnostics(const std::string& text) override;

    PagerSnapshot GetPagerSnapshot() const override;
    bool AcknowledgeInWinCC(int32_t number) override;
    ComPtr<IUnknown> GetTavrix() const override;
    void SetTavrix(ComPtr<IUnknown> tavrix) override;

    // ---- Window-thread views of the state ------------------------------------------------

    const CMorlecSettings& Settings() const { return m_Settings; }
    const std::string& GetServerName() const { return ServerName; }
    int GetState() const { return m_nState; }
    bool IsSupervisionConnected() const { return m_bConnected; }
    const CStringArray& GetTargets() const { return m_arrTargets; }

private:
    // Change handlers of the settings page.
    void OnHandlingChanged();
    void OnPrefixChanged(int id);
    void OnDefaultTargetEdited();
    void OnDefaultTargetSelected();
    void OnSendAllClicked();
    void OnTerminateClicked();
    void OnExitTavrixClicked();
    // A settings write that failed leaves the file as it was; the diagnostics say so.
    void ReportSettingsWrite(bool written);
    void OnDiagnoseClicked();
    void OnChooseProject();
    void OnImport();
    void OnPreselect();
    void OnAssign();
    void OnDiagnosticsWindow();

    // The bound controls: all values taken from the controls at once, or put into them.
    void TakeBoundValues();
    void PutBoundValues();
    // Enables 1019 and 1031 by the open message configuration and "SendAllMessages".
    void ApplyEnabling();
    // Takes over from the link whether the project offers message priorities: without them
    // "UseMessagePriority" is cleared in memory and 1010 cleared and disabled; with them
    // 1010 is enabled and shows the choice the file holds.
    void ApplyMsgPriority();
    // The import with its message boxes; false when WinCC could not be read.
    bool RunImport();
    // Fills combo 1027 from m_arrTargets and shows "DefaultTarget" in its edit.
    void RefillTargets();
    // Sends "[exit()]" through the kept object; every COM error is dropped.
    void SendTavrixExit();
    void ShowConnectionState(int state);
    void HandleShutdown();
    bool OnWindowThread() const;
    // Everything the pager reads, from the fields; the caller holds m_csShared.
    PagerSnapshot MakeSnapshot() const;

    // Partner mirroring.
    void ReloadSettings() override;
    std::string GetCatalogueFile() const override;
    void ReloadCatalogue() override;
    // Reads every setting and hands "ValueField" to the link.
    void LoadSettings();

    CStationView& m_view;
    const std::thread::id m_windowThread;

    // Guards every change of m_Settings, ServerName and m_nState against the readers on
    // other threads.
    mutable std::mutex m_csShared;
    CMorlecSettings m_Settings;
    std::string ServerName;
    int m_nState = -1;

    CAlarmForwarder m_Forwarder{*this};
    // The kept Tavrix object, guarded by m_csTavrix for the sink's calls.
    mutable std::mutex m_csTavrix;
    ComPtr<IUnknown> m_pTavrix;
    ComPtr<CTavrixEvSink> m_pEvSink;
    // Makes the kept object and the sink again when their server went away (window thread).
    CTavrixRenewal m_TavrixRenewal{*this};
    CStringArray m_arrTargets;
    // The items of combo 1027 in the order shown.
    CStringArray m_arrTargetItems;

    // Whether the project offered message priorities when ApplyMsgPriority last ran, and the
    // "UseMessagePriority" the file holds, which memory keeps only while they are offered
    // (window thread only).
    bool m_bPriorityOffered = false;
    bool m_bPriorityChoice = true;

    bool m_bConnected = false;
    std::atomic<bool> m_bDiagnose;
    // Starts of diagnostics lines not yet sent, by the thread that writes them.
    std::mutex m_csDiagnostics;
    std::map<std::thread::id, std::string> m_PendingDiagnostics;
    // Id of the running supervision timer; 0 while none runs.
    uint32_t m_nTimer = 0;
    CTimeout m_MirrorTimeout;
    bool m_bOpened = false;
    bool m_bClosed = false;
};
