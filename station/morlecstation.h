#pragma once

// The station: everything the main window does that is not drawing. It owns the alarm link,
// the alarm forwarder that the link calls, the kept Tavrix object, the event sink and the
// recipient list, the settings record and the diagnostics output, and wires them: a
// notification goes link -> forwarder -> Tavrix, an acknowledgement sink -> link. The station
// itself never sits in that path. It runs the one-second supervision of the SCADA
// connection, the settings page's change handlers, the catalogue steps, the partner
// mirroring, the opening and the orderly end, and talks to the window through CStationView.
//
// Threads: every operation below runs on the window thread. The settings record,
// m_strServerName and m_nState belong to the window thread alone; after every change the
// station publishes a new snapshot of them, which the forwarder and the sink read on their
// threads. The link, the diagnostics output and the kept Tavrix object serialise themselves.
// The partner mirroring copies and reads files on a worker of its own, which is handed a
// copy of the settings and touches nothing of the station; its outcome is swapped in by a
// later tick.
// No lock is held while another process is called.

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "config/mirror.h"
#include "config/settings.h"
#include "config/windowsizes.h"
#include "lib/utils/utils.h"
#include "pager/alarmforwarder.h"
#include "pager/outbox.h"
#include "pager/pagerlinks.h"
#include "pager/pagersnapshot.h"
#include "pager/tavrixevsink.h"
#include "pager/tavrixrenewal.h"
#include "platform/com/com.h"
#include "station/diagnosticslines.h"
#include "station/mirroringjob.h"
#include "station/notificationbacklog.h"
#include "station/preselectfilters.h"
#include "station/projectclaim.h"
#include "station/stationcontext.h"
#include "station/stationview.h"
#include "wincc/winccackkeeper.h"
#include "wincc/winccif.h"

class CMorlecStation : private IPreselectFilterStore {
public:
    // Constructed on the window thread, which it remembers; debug is the option "DEBUG".
    // The view and the context's pieces must outlive the station; the constructor does not
    // call the view yet.
    CMorlecStation(CStationView& view, const StationContext& context, bool debug);
    // Closes what Close has not closed yet. The link goes first, so no notification reaches
    // a part that is already gone.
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
    // SetProject up to the catalogue, which the caller brings.
    void ApplyProjectPath(const std::string& path);

    // WinCC ended or the project was deactivated: ends the program when
    // "TerminateOnShutdown" is set. Called on another thread, it is handed to the window
    // thread.
    void OnShutdown();

    // ---- The parts, for the window and the tests ---------------------------------------

    CWinCCInterface& Link() { return m_Link; }
    CWinCCAckKeeper& AckKeeper() { return m_AckKeeper; }
    CAlarmForwarder& Forwarder() { return m_Forwarder; }
    CPagerOutbox& Outbox() { return m_Outbox; }
    CDiagnosticsLines& Diagnostics() { return m_Diagnostics; }
    const CPagerSnapshotBoard& Snapshot() const { return m_Snapshot; }
    ComPtr<IUnknown> GetTavrix() const { return m_Tavrix.Get(); }

    // ---- Window-thread views of the state ------------------------------------------------

    const CMorlecSettings& Settings() const { return m_Settings; }
    // The pieces of the platform the station was handed.
    const StationContext& Context() const { return m_context; }
    const std::string& GetServerName() const { return m_strServerName; }
    int GetState() const { return m_nState; }
    bool IsSupervisionConnected() const { return m_bConnected; }
    // The notifications from WinCC wait at the bound of their queue (see the status line).
    bool IsNotificationBacklogCongested() const { return m_Backlog.IsCongested(); }
    const CStringArray& GetTargets() const { return m_arrTargets; }

    // ---- One instance per project ---------------------------------------------------------

    // The claim on the project's endpoint, set before Open and outliving the station.
    // Without one, every project is this instance's.
    void SetProjectClaim(CProjectClaim* claim) { m_pProjectClaim = claim; }
    // False while another instance runs the project: nothing is forwarded then.
    bool OwnsProject() const { return m_bProjectOwned; }

    // ---- Window sizes -------------------------------------------------------------------

    // The size the operator last left a resizable window at ("Preselect", "Assign").
    std::optional<WindowSize> GetWindowSize(const std::string& window) const;
    // Keeps it in the configuration file's own section; a failed write is said in the
    // diagnostics, and the mirroring does not take the write for a hand edit.
    void KeepWindowSize(const std::string& window, const WindowSize& size);

    // Blocks until the partner mirroring's pass in flight has ended; its outcome is swapped
    // in by the next tick. For tests and benchmarks, which must know when a pass is done.
    void WaitMirroringPass();

private:
    // ---- Settings page ------------------------------------------------------------------

    void OnHandlingChanged();
    void OnPrefixChanged(int id);
    void OnDefaultTargetEdited();
    void OnDefaultTargetSelected();
    void OnSendAllClicked();
    void OnTerminateClicked();
    void OnExitTavrixClicked();
    void OnDiagnoseClicked();
    void OnChooseProject();
    void OnDiagnosticsWindow();
    // A settings write that failed leaves the file as it was; the diagnostics say so, and the
    // status line says that the setting was not stored.
    void ReportSettingsWrite(const ConfigWriteResult& written);
    // Shows a note in the status line for kNoteTicks ticks; then the status it covered comes
    // back, unless the status changed meanwhile.
    void ShowNote(const std::string& note);
    // One tick of the note's time.
    void AgeNote();
    // The bound controls: all values taken from the controls at once, or put into them.
    void TakeBoundValues();
    void PutBoundValues();
    // Enables 1019 and 1031 by the open message configuration and "SendAllMessages".
    void ApplyEnabling();
    // Takes over from the link whether the project offers message priorities: without them
    // "UseMessagePriority" is cleared in memory and 1010 cleared and disabled; with them
    // 1010 is enabled and shows the choice the file holds.
    void ApplyMsgPriority();
    // Reads every setting and hands "ValueField" to the link.
    void LoadSettings();
    // LoadSettings after the record was read from the file.
    void AdoptLoadedSettings();
    // The one door of every change the alarm path must see: publishes the settings,
    // ServerName and the redundancy state as the new snapshot.
    void PublishSettings();

    // The preselection's filters, written through the settings record.
    PreselectFilters ReadFilters() override;
    void WriteFilters(const std::string& filterNumber, const std::string& filterText) override;
    void WriteFilterClass(const std::string& filterClass) override;

    // ---- Supervision --------------------------------------------------------------------

    void ShowConnectionState(int state);
    // Says in the diagnostics and the status line when notifications wait at their bound, and
    // puts the running project back into the status line when they no longer do.
    void WatchNotificationBacklog(const std::string& runtimeProject);
    // Group box 1025 gets the runtime's version text, or its own title while there is none.
    void ShowConnectionCaption();

    void HandleShutdown();
    bool OnWindowThread() const;

    // ---- Catalogue steps ----------------------------------------------------------------

    void OnImport();
    // The import with its message boxes; false when WinCC could not be read.
    bool RunImport();
    void OnPreselect();
    void OnAssign();

    // ---- Tavrix keeping -----------------------------------------------------------------

    // Makes the kept object and reads the recipient list; true when the object exists.
    bool KeepTavrix();
    // Subscribes a new sink at the kept object; true when it subscribed.
    bool SubscribeSink();
    // A station that opened without a server or a subscription: makes the kept object, the
    // recipient list and the sink; true when they exist now and the supervision may connect.
    bool WaitForTavrix();
    // Fills combo 1027 from m_arrTargets and shows "DefaultTarget" in its edit.
    void RefillTargets();
    // Sends "[exit()]" through the kept object; every COM error is dropped.
    void SendTavrixExit();
    // Unsubscribes the sink and drops the kept object, in the order the server needs.
    void ReleaseTavrix();

    // ---- One instance per project ---------------------------------------------------------

    // Takes the endpoint of m_strCaption's project; a change of ownership is published and
    // shown in the status line and the diagnostics.
    void ClaimProject();
    // While another instance runs the project: tries again, and the status line says so.
    void SuperviseProjectClaim();
    void ShowProjectServedElsewhere();
    // The status line and lamp as the supervision shows them, once the project is ours again.
    void ShowOwnStatus();

    // ---- Tavrix state on the window ------------------------------------------------------

    // The status text and lamp the supervision decides: kept, and shown while the outbox
    // has nothing to report; the tray follows the lamp.
    void ShowStatus(const std::string& text);
    void ShowStationLamp(int bitmap);
    // Once a tick: while Tavrix cannot be reached or commands wait, lamp 137 and a status
    // line saying so; back to the kept text and lamp when the outbox has drained.
    void SupervisePager();
    void ShowDisplay();
    // Writes the waiting commands to the diagnostics, for the diagnostics window.
    void ListWaitingCommands();
    // The outbox's journal of a project: in the program's folder, the project's file title,
    // the extension "outbox".
    static std::string OutboxFileName(const std::string& project);

    // ---- Partner mirroring --------------------------------------------------------------

    // Swaps in the outcome of a pass that has ended, then starts the next pass when one is due.
    void SuperviseMirroring();
    // A catalogue step of the operator waits for the pass in flight and takes its outcome
    // in first, so the pass never copies or swaps over what the step changes.
    void SettleMirroring();
    // The settings read again are taken, unless the program wrote the file meanwhile; the
    // catalogue read with them or copied from the partner replaces the catalogue; the
    // pass's diagnostics lines follow in their order.
    void ApplyMirroring(MirroringOutcome outcome);
    // What a reload of all settings does on the window thread, the files already read.
    void TakeReloadedSettings(CMorlecSettings loaded);

    CStationView& m_view;
    const std::thread::id m_windowThread;
    const StationContext m_context;

    // Window thread only; every change ends with PublishSettings.
    CMorlecSettings m_Settings{m_context.files};
    std::string m_strServerName;
    int m_nState = kRedundancyNotRead;
    // The caption of the project applied last, and whether this instance owns its endpoint.
    std::string m_strCaption;
    bool m_bProjectOwned = true;
    CProjectClaim* m_pProjectClaim = nullptr;

    // The parts in the order they are made; they go in the reverse order, the link first.
    CDiagnosticsLines m_Diagnostics;
    CPagerSnapshotBoard m_Snapshot;
    CKeptTavrix m_Tavrix;
    CPagerOutbox m_Outbox;
    CAlarmForwarder m_Forwarder;
    CWinCCInterface m_Link;
    // The sink's acknowledgements go through it to the link: kept while the link is down.
    CWinCCAckKeeper m_AckKeeper;
    const PagerLinks m_PagerLinks;
    // Makes the kept object and the sink again when their server went away (window thread).
    CTavrixRenewal m_TavrixRenewal;
    ComPtr<CTavrixEvSink> m_pEvSink;

    CStringArray m_arrTargets;
    // The items of combo 1027 in the order shown.
    CStringArray m_arrTargetItems;

    // Whether the project offered message priorities when ApplyMsgPriority last ran, and the
    // "UseMessagePriority" the file holds, which memory keeps only while they are offered.
    bool m_bPriorityOffered = false;
    bool m_bPriorityChoice = true;

    // What ShowStatus and ShowStationLamp were given; the pager's text while it covers them.
    std::string m_strStatus;
    int m_nLamp = kBmpLampDisconnected;
    std::string m_strPagerAway;

    bool m_bConnected = false;
    CNotificationBacklog m_Backlog;
    // The station opened without a kept object or a subscribed sink: the ticks try to make
    // them and connect to WinCC only once they exist.
    bool m_bWaitingForTavrix = false;

    // The note in the status line and the ticks it has left.
    std::string m_strNote;
    int m_nNoteTicks = 0;
    // Id of the running supervision timer; 0 while none runs.
    uint32_t m_nTimer = 0;
    CTimeout m_MirrorTimeout{m_context.clock};
    // The next pass reads the settings again whatever the file's time says.
    bool m_bMirrorReloadDue = false;
    // The catalogue's generation when the pass in flight started: a catalogue step of the
    // window since then is newer than what the pass read.
    uint64_t m_nMirrorGeneration = 0;
    bool m_bOpened = false;
    bool m_bClosed = false;
    // Last, so it goes first: its destruction waits for the pass in flight.
    CMirroringJob m_Mirroring;
};
