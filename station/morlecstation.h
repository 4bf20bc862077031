#pragma once

// The station: the composition root of everything the main window does that is not
// drawing. It owns the parts (the alarm link with its connection, catalogue store and
// notification decoder, the alarm forwarder that the link calls, the outbox, the
// acknowledgement keeper, the event sink and the kept Tavrix object, the partner
// mirroring's worker and the diagnostics output) and is the only place that wires them: a
// notification goes link -> forwarder -> outbox -> Tavrix, an acknowledgement sink -> keeper
// -> link. The station itself never sits in that path. Around the parts sit the job classes,
// each handed only the parts it uses: the settings page, the supervision, the catalogue
// steps, Tavrix keeping, project ownership, the pager status, the partner mirroring and start
// at login. The station dispatches the window's events to them, orders the supervision
// tick's steps, publishes the alarm path's snapshot, and stops the parts in one order.
//
// Threads: every operation below runs on the window thread, except OnShutdown. The jobs'
// state belongs to the window thread; after every change the station publishes a new
// snapshot, which the forwarder and the sink read on their threads. The link, the outbox,
// the keeper, the diagnostics output and the kept Tavrix object serialise themselves. The
// partner mirroring's worker touches nothing of the station; its outcome is swapped in by a
// later tick. No lock is held while another process is called.

#include <cstdint>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "config/pagelogsettings.h"
#include "config/settings.h"
#include "config/windowsizes.h"
#include "lib/utils/utils.h"
#include "pager/alarmforwarder.h"
#include "pager/outbox.h"
#include "station/storeopening.h"
#include "pager/pagerlinks.h"
#include "pager/pagersnapshot.h"
#include "pager/tavrixevsink.h"
#include "pager/testpage.h"
#include "platform/com/com.h"
#include "station/cataloguesteps.h"
#include "station/diagnosticslines.h"
#include "station/mirroringjob.h"
#include "station/pagerstatus.h"
#include "station/partnermirroring.h"
#include "station/projectclaim.h"
#include "station/projectownership.h"
#include "station/settingspage.h"
#include "station/startatlogin.h"
#include "station/stationcontext.h"
#include "station/statusboard.h"
#include "station/stationview.h"
#include "station/supervision.h"
#include "station/tavrixkeeping.h"
#include "station/testpagemodel.h"
#include "store/pagerecorder.h"
#include "store/stationstore.h"
#include "store/pagelogpruner.h"
#include "store/pagelogsource.h"
#include "store/pagelogwriter.h"
#include "wincc/wincccatalogue.h"
#include "wincc/winccackkeeper.h"
#include "wincc/winccconnection.h"
#include "wincc/winccif.h"

class CMorlecStation {
public:
    // Constructed on the window thread, which it remembers; debug is the option "DEBUG".
    // The view and the context's pieces must outlive the station; the constructor does not
    // call the view yet.
    CMorlecStation(IStationView& view, const StationContext& context, bool debug);
    // Closes what Close has not closed yet; the parts then go in the reverse order of
    // their making.
    ~CMorlecStation();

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
    // The orderly end: the supervision stops for good, then the parts stop in the order of
    // StopParts. Window events that come later are dropped, and a second Close does nothing.
    void Close();
    // The process was asked to end from outside (SIGTERM, SIGINT, SIGHUP: a kill, a service
    // manager's stop, an update's restart): the end of "Morlec beenden", so Tavrix is told to
    // end at Close only when "ExitTavrixOnClose" says so.
    void OnEndRequest();
    // The desktop session ends (logoff or shutdown): "[exit()]" whatever the settings say,
    // then EndProgram.
    void OnSessionEnd();

    // ---- Window events -----------------------------------------------------------------

    // The timer fired: one supervision tick, then the timer again.
    void OnTimer();
    void OnClicked(int id);           // buttons and check boxes
    void OnSelectionChanged(int id);  // combo boxes
    void OnTextChanged(int id);       // edits and the edit of combo 1027

    // Applies a project path: stores it, derives ServerName, caption, the project's
    // message configuration, the enabling of 1019 and 1031 and the catalogue file.
    void SetProject(const std::string& path);

    // WinCC ended or the project was deactivated: ends the program when
    // "TerminateOnShutdown" is set. Called on another thread, it is handed to the window
    // thread.
    void OnShutdown();

    // The window's command "Beim Anmelden starten": its tick, and the operator's toggle.
    bool IsStartAtLoginOn() const { return m_StartAtLogin.IsOn(); }
    StartAtLoginResult SwitchStartAtLogin(bool on) { return m_StartAtLogin.Switch(on); }

    // ---- The parts, for the window and the tests ---------------------------------------

    CWinCCInterface& Link() { return m_Link; }
    CWinCCAckKeeper& AckKeeper() { return m_AckKeeper; }
    CAlarmForwarder& Forwarder() { return m_Forwarder; }
    CPagerOutbox& Outbox() { return m_Outbox; }
    CDiagnosticsLines& Diagnostics() { return m_Diagnostics; }
    const CPagerSnapshotBoard& Snapshot() const { return m_Snapshot; }
    ComPtr<IUnknown> GetTavrix() const { return m_Tavrix.Get(); }

    // ---- Window-thread views of the state ------------------------------------------------

    const CMorlecSettings& Settings() const { return m_SettingsPage.Settings(); }
    // The pieces of the platform the station was handed.
    const StationContext& Context() const { return m_context; }
    const std::string& GetServerName() const { return m_SettingsPage.ServerName(); }
    int GetState() const { return m_Supervision.State(); }
    bool IsSupervisionConnected() const { return m_Supervision.IsConnected(); }
    // The notifications from WinCC wait at the bound of their queue (see the status line).
    bool IsNotificationBacklogCongested() const { return m_Supervision.IsBacklogCongested(); }
    const CStringArray& GetTargets() const { return m_Keeping.Targets(); }

    // ---- One instance per project ---------------------------------------------------------

    // The claim on the project's endpoint, set before Open and outliving the station.
    // Without one, every project is this instance's.
    void SetProjectClaim(IProjectClaim* claim) { m_Ownership.SetClaim(claim); }
    // False while another instance runs the project: nothing is forwarded then.
    bool OwnsProject() const { return m_Ownership.OwnsProject(); }

    // ---- Monitoring -----------------------------------------------------------------------

    // Where the state is published at every supervision tick, for the single-instance
    // endpoint to answer "morlec --status" from; set before Open and outliving the station.
    // Without one nothing is published.
    void SetStatusBoard(CStationStatusBoard* board) { m_pStatusBoard = board; }

    // ---- Test page --------------------------------------------------------------------------

    // What the test page dialog offers: whether the server is there, its recipient list
    // (read again when it is) and the station's state.
    TestPageStation TestPageState();
    // Queues a test page to the recipient with the text, decided by the state now.
    TestPageResult SendTestPage(const std::string& recipient, const std::string& text);

    // ---- The page log window ------------------------------------------------------------

    // Where the window reads the page log: a reader of its own beside the store's file, or,
    // for a store in memory or one that failed, the store itself.
    std::unique_ptr<IPageLogSource> OpenPageLogSource();
    // The window is open: the operator has looked at the faults the status line counts.
    void OnPageLogWindowOpened();

    // ---- Window sizes and places --------------------------------------------------------

    std::optional<WindowSize> GetWindowSize(const std::string& window) const {
        return m_SettingsPage.GetWindowSize(window);
    }
    void KeepWindowSize(const std::string& window, const WindowSize& size) {
        m_SettingsPage.KeepWindowSize(window, size);
    }
    std::optional<WindowPos> GetWindowPos(const std::string& window) const {
        return m_SettingsPage.GetWindowPos(window);
    }
    void KeepWindowPos(const std::string& window, const WindowPos& pos) {
        m_SettingsPage.KeepWindowPos(window, pos);
    }

    // Blocks until the partner mirroring's pass in flight has ended; its outcome is swapped
    // in by the next tick. For tests and benchmarks, which must know when a pass is done.
    void WaitMirroringPass() { m_Mirroring.WaitPass(); }

private:
    // The one door of every change the alarm path must see: publishes the settings,
    // ServerName, the redundancy state and the project's ownership as the new snapshot.
    void PublishSettings();
    void HandleShutdown();
    bool OnWindowThread() const;
    // The operator chose a project with button 1024 (a file) or 1042 (the runtime's); nothing
    // when cancelled or when there was none to take over.
    void OnChooseProject(const std::optional<std::string>& path);
    void OnDiagnosticsWindow();
    // The operator has looked at the faults: the status line's count goes back to 0.
    void FaultsSeen();
    // The store failed (any thread): its file is put aside, so that the next start sends
    // nothing again that this run sent from memory.
    void OnStoreFailed(const std::string& why);

    // The parts stop in this order, each step once: nothing calls into a part whose stop
    // has begun.
    void StopParts();
    void StopLink();
    void StopKeeper();
    void StopSink();
    void StopOutbox();
    void KeepWaitingAfterStoreFailure();
    void ReleaseTavrix();
    void StopMirroring();
    void StopPageLog();
    void StopDiagnostics();
    // Reads the page log's limits from the configuration and starts pruning off the alarm
    // path.
    void StartPruning();
    // Publishes the state on the status board, when there is one.
    void PublishStatus(StationPhase phase);

    IStationView& m_view;
    const std::thread::id m_windowThread;
    const StationContext m_context;
    bool m_bOpened = false;
    bool m_bClosed = false;
    CStationStatusBoard* m_pStatusBoard = nullptr;
    // The runtime ran a project when it last answered the supervision.
    bool m_bProjectRuns = false;

    // ---- The parts, in the order they are made; they go in the reverse order ----------------
    CDiagnosticsLines m_Diagnostics;
    // Where the alarm path records its page log rows; keeps nothing until the store is wired.
    CPagerSnapshotBoard m_Snapshot;
    CKeptTavrix m_Tavrix;
    // What opening the store found, written once the diagnostics run.
    std::vector<std::string> m_storeLines;
    // The store outlives every part that writes to it.
    StationStoreOpened m_Store;
    // The store failed and its file was put aside (on the thread that met the failure).
    std::atomic<bool> m_bStoreSetAside{false};
    // The page log's rows of every part go through it; it is stopped after all of them.
    CPageLogWriter m_PageLog;
    std::unique_ptr<CPageLogPruner> m_pPruner;
    CPagerOutbox m_Outbox;
    CAlarmForwarder m_Forwarder;
    // The operator's test pages go into the outbox through it.
    CTestPageSender m_TestPage;
    // The link's destruction waits until no callback of the client uses it any more.
    CWinCCInterface m_Link;
    // The link's own connection and catalogue store, reached directly.
    CWinCCConnection& m_Connection;
    CWinCCCatalogue& m_Catalogue;
    // The sink's acknowledgements go through it to the link: kept while the link is down.
    CWinCCAckKeeper m_AckKeeper;
    const PagerLinks m_PagerLinks;
    // The event sink subscribed at the kept object; Tavrix keeping makes and renews it.
    ComPtr<CTavrixEvSink> m_pEvSink;
    CMirroringJob m_MirroringWorker;

    // ---- The jobs, each handed the parts it uses ---------------------------------------------
    CPagerStatus m_Status;
    CSettingsPage m_SettingsPage;
    CSupervision m_Supervision;
    CProjectOwnership m_Ownership;
    CTavrixKeeping m_Keeping;
    CPartnerMirroring m_Mirroring;
    CCatalogueSteps m_CatalogueSteps;
    CStartAtLogin m_StartAtLogin;
};
