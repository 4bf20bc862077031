#include "station/morlecstation.h"

#include <limits>
#include <utility>

#include "config/settingmodes.h"
#include "pager/servername.h"
#include "pager/tavrixrenewal.h"
#include "pager/tavrixsend.h"
#include "station/configcheck.h"
#include "station/infocomponent.h"
#include "platform/process/programpath.h"
#include "station/stationtexts.h"
#include "store/pagelogreader.h"
#include "store/pagelogstory.h"

namespace {

// The two added system commands and the close command carry flags in their low 4 bits.
constexpr uint32_t kSysCmdMask = 0xFFF0;

// The keeper's store in memory; a database in memory fails to open only without memory.

}  // namespace

CMorlecStation::CMorlecStation(IStationView& view, const StationContext& context, bool debug)
    : m_view(view),
      m_windowThread(std::this_thread::get_id()),
      m_context(context),
      m_Diagnostics(debug, context.viewer),
      m_Store(StationOpenStore(context.files, context.storePath, context.storeVfs, m_storeLines)),
      m_PageLog(*m_Store.store, m_Diagnostics, [&clock = context.clock] { return clock.NowMs(); }),
      m_Outbox(m_Diagnostics, PagerDeliverAlarmCommand, context.clock),
      m_Forwarder(m_Snapshot, m_Diagnostics, m_Outbox, m_PageLog, [this] { OnShutdown(); }),
      m_TestPage(m_Outbox, m_PageLog),
      m_Link(m_Forwarder, m_Diagnostics, context.scada),
      m_Connection(m_Link.Connection()),
      m_Catalogue(m_Link.Catalogue()),
      m_AckKeeper(m_Link, *m_Store.store, m_PageLog, m_Diagnostics, context.clock),
      m_PagerLinks{m_Snapshot, m_Diagnostics, m_Tavrix, m_AckKeeper, m_PageLog},
      m_Status(m_view, m_Outbox, m_Diagnostics),
      m_SettingsPage({m_view, m_Diagnostics, m_Status, m_Connection, m_Catalogue, context.files,
                      context.tooLarge, [this] { PublishSettings(); },
                      [this](const std::string& caption) { m_Ownership.ClaimProject(caption); }}),
      m_Supervision({m_view, m_Connection, m_Diagnostics, m_Status, m_SettingsPage,
                     [this] { PublishSettings(); }, [this] { OnShutdown(); }},
                    m_context.timings),
      m_Ownership({m_Diagnostics, m_Status, m_Supervision, m_Connection, m_Tavrix,
                   [this] { PublishSettings(); }}),
      m_Keeping({m_view, m_PagerLinks, m_pEvSink, m_Outbox, m_Status, m_SettingsPage}),
      m_Mirroring({m_MirroringWorker, m_Catalogue, m_SettingsPage, m_Diagnostics, context.clock},
                  m_context.timings.mirrorInterval),
      m_CatalogueSteps({m_view, m_Link, m_Connection, m_Catalogue, m_SettingsPage, m_Status,
                        m_Keeping, context.files}),
      m_StartAtLogin(context.files) {
    PublishSettings();
}

CMorlecStation::~CMorlecStation() {
    if (m_bOpened && !m_bClosed) Close();
}

void CMorlecStation::PublishSettings() {
    PagerSnapshot snapshot = PagerMakeSnapshot(m_SettingsPage.Settings(),
                                               m_SettingsPage.ServerName(), m_Supervision.State());
    snapshot.m_bProjectOwned = m_Ownership.OwnsProject();
    m_AckKeeper.SetProject(m_SettingsPage.Settings().m_strProject);
    m_Snapshot.Publish(std::move(snapshot));
    // Events that came before the redundancy state was read are decided by it now.
    m_Forwarder.OnStateKnown();
}

// ---- Opening and ending ------------------------------------------------------------------

void CMorlecStation::Open() {
    m_bOpened = true;
    m_SettingsPage.Load();
    if (m_Diagnostics.IsDiagnosticsOn()) InfoShowDiagnostics();
    m_SettingsPage.PutBoundValues();

    // Without a server the list stays empty, but the combo still shows the default recipient
    // the file holds.
    m_Keeping.KeepTavrix();
    m_Keeping.RefillTargets();

    m_Supervision.ShowConnectionCaption();
    m_SettingsPage.ShowOptions();
    m_Status.ShowStatus(UtilsLoadText(kTextNoWinCC));

    const std::string project = m_SettingsPage.Settings().m_strProject;
    m_SettingsPage.SetProject(project);
    // A hand edit is taken up here as well: its findings are said as "morlec --check" says them.
    WriteCheckFindings(m_Diagnostics,
                       ConfigCheck(m_context.files, m_SettingsPage.Settings().GetConfigFile()));
    // The commands a former run left go out first, before anything WinCC reports now; the
    // journals of former versions are taken over into the store before it is read.
    for (const std::string& line : m_storeLines) m_Diagnostics.WriteAlways(line);
    m_storeLines.clear();
    std::vector<std::string> lines;
    StationTakeOverJournals(m_context.files, UtilsGetDirectory(PlatformProgramPath()),
                            *m_Store.store, m_Outbox, m_context.clock, lines);
    for (const std::string& line : lines) m_Diagnostics.WriteAlways(line);
    m_PageLog.Start();
    m_Outbox.SetRecorder(m_PageLog);
    m_Outbox.OpenStore(*m_Store.store, [this](const std::string& why) { OnStoreFailed(why); });
    m_Outbox.Start();
    StartPruning();

    m_Mirroring.Arm();

    if (!GetTavrix()) m_Status.ShowStatus(UtilsLoadText(kTextNoTavrix));
    // The timer runs all the same: while the station waits for its Tavrix server it tries
    // the server again at every tick, so a station started before its server connects as
    // soon as it answers.
    m_Keeping.SubscribeAtOpening();
    m_Supervision.Start();

    // The project was opened above, so the link knows by now whether it has priorities.
    m_SettingsPage.ApplyMsgPriority();
}

void CMorlecStation::StartPruning() {
    std::vector<std::string> notes;
    const CMorlecSettings& settings = m_SettingsPage.Settings();
    const PageLogSettings limits = PageLogSettings::Read(m_context.files, settings.GetConfigFile(),
                                                         settings.TooLargeReports(), &notes);
    for (const std::string& note : notes) m_Diagnostics.WriteDiagnostics(note);
    PruneLimits prune;
    prune.maxAgeMs = limits.MaxAgeMs();
    prune.maxBytes = limits.MaxBytes();
    m_pPruner = std::make_unique<CPageLogPruner>(
        *m_Store.store, prune, [&clock = m_context.clock] { return clock.NowMs(); },
        CPageLogPruner::Timings{},
        [this](const std::string& line) { m_Diagnostics.WriteDiagnostics(line); });
    m_pPruner->Start();
}

void CMorlecStation::OnStoreFailed(const std::string& why) {
    // A store that could not be used from the start has nothing to put aside.
    if (!m_Store.problem.empty()) return;
    std::string aside;
    std::string notAside;
    if (m_Store.store->SetAside(m_context.files, aside, notAside)) {
        m_bStoreSetAside = true;
        m_Diagnostics.WriteAlways("Morlec: Store: " + why + "; the file is kept as " + aside +
                                  ", pages are kept in memory only\n");
    } else {
        m_Diagnostics.WriteAlways("Morlec: Store: " + why + "; the file stays (" + notAside +
                                  "), pages are kept in memory only\n");
    }
}

void CMorlecStation::OnClose() {
    switch (m_SettingsPage.Settings().m_nOnCloseAction) {
        case kCloseHide:
            m_view.HideWindow();
            break;
        case kCloseMinimise:
            m_view.MinimizeWindow();
            break;
        case kCloseEndProgram:
            EndProgram();
            break;
        default:
            // A hand-edited value: the window stays as it is.
            break;
    }
}

bool CMorlecStation::OnSysCommand(uint32_t command) {
    switch (command & kSysCmdMask) {
        case kSysCmdAbout:
            InfoShowAbout(InfoAppPath());
            return true;
        case kSysCmdEnd:
            EndProgram();
            return true;
        case kSysCmdClose:
            OnClose();
            return true;
        default:
            return false;
    }
}

void CMorlecStation::EndProgram() {
    m_view.EndProgram();
}

void CMorlecStation::Close() {
    if (m_bClosed) return;
    m_bClosed = true;
    PublishStatus(StationPhase::kEnding);
    // A tick that is still on its way must not connect again.
    m_Supervision.Stop();
    StopParts();
}

void CMorlecStation::OnEndRequest() {
    // A signal from a person or a service manager is no logoff: the paging server serves
    // other clients too and stays, unless the operator chose to end it with the program.
    EndProgram();
}

void CMorlecStation::OnSessionEnd() {
    m_Keeping.SendTavrixExit();
    EndProgram();
}

// ---- The stop order -------------------------------------------------------------------------

void CMorlecStation::StopParts() {
    StopLink();
    StopKeeper();
    StopSink();
    StopOutbox();
    ReleaseTavrix();
    StopMirroring();
    StopPageLog();
    StopDiagnostics();
}

void CMorlecStation::StopPageLog() {
    // After every part that records: their last rows are written before the store closes.
    if (m_pPruner) {
        m_pPruner->Stop();
        m_pPruner->Join();
    }
    m_PageLog.Stop();
    m_PageLog.Join();
}

void CMorlecStation::StopLink() {
    // No notification reaches the forwarder any more, so no alarm handler appends to the
    // outbox, and no acknowledgement reaches WinCC; Join waits for a callback in progress.
    m_Connection.Disconnect();
    m_Connection.CloseProject();
    m_Link.Stop();
    m_Link.Join();
}

void CMorlecStation::StopKeeper() {
    // The keeper has no thread of its own: after Stop it refuses what the sink still hands
    // it, and Join waits for a call in progress.
    m_AckKeeper.Stop();
    m_AckKeeper.Join();
}

void CMorlecStation::StopSink() {
    // Stops, waits for an event in progress and unsubscribes; no acknowledgement comes after
    // it.
    if (m_pEvSink) m_pEvSink->Exit();
}

void CMorlecStation::StopOutbox() {
    // Takes no new command, waits for the one in delivery; what still waits stays in the
    // store for the next run.
    m_Outbox.Stop();
    m_Outbox.Join();
    KeepWaitingAfterStoreFailure();
}

void CMorlecStation::KeepWaitingAfterStoreFailure() {
    // The store that failed was put aside; what waits in memory goes into a fresh one where
    // it was, if one can be made now (a disk with room again), else it is said what is lost.
    const PagerOutboxState state = m_Outbox.GetState();
    // Only in place of a file put aside: the one that failed may hold commands this run sent.
    if (state.storeFailure.empty() || state.waiting == 0 || !m_bStoreSetAside) return;
    std::vector<std::string> lines;
    StationStoreOpened fresh =
        StationOpenStore(m_context.files, m_context.storePath, m_context.storeVfs, lines);
    for (const std::string& line : lines) m_Diagnostics.WriteAlways(line);
    std::string why = fresh.problem;
    const size_t kept = fresh.problem.empty() ? m_Outbox.TakeOverInto(*fresh.store, why) : 0;
    if (kept > 0) {
        m_Diagnostics.WriteAlways(UtilsFormatText(
            "Morlec: Store: %zu waiting commands kept in a new store for the next start\n", kept));
    } else {
        m_Diagnostics.WriteAlways(UtilsFormatText(
            "Morlec: Store: %zu waiting commands are lost with the end of the program (%s)\n",
            state.waiting, why.c_str()));
    }
}

void CMorlecStation::ReleaseTavrix() {
    // Only once the outbox stopped, as it delivers through the kept object.
    m_Keeping.ReleaseTavrix();
}

void CMorlecStation::StopMirroring() {
    // A pass in flight runs to its end; its outcome is never swapped in.
    m_MirroringWorker.Stop();
    m_MirroringWorker.Join();
}

void CMorlecStation::StopDiagnostics() {
    // The diagnostics output has no thread: every part that writes to it has stopped, and
    // it goes last.
}

// ---- Shutdown of WinCC ---------------------------------------------------------------------

void CMorlecStation::OnShutdown() {
    if (OnWindowThread()) {
        HandleShutdown();
    } else {
        m_view.Post([this] { HandleShutdown(); });
    }
}

void CMorlecStation::HandleShutdown() {
    if (m_SettingsPage.Settings().m_bTerminateOnShutdown) EndProgram();
}

bool CMorlecStation::OnWindowThread() const {
    return std::this_thread::get_id() == m_windowThread;
}

// ---- The supervision tick -------------------------------------------------------------------

void CMorlecStation::OnTimer() {
    // One tick at a time: the timer is started again only when this tick's work is done.
    if (!m_Supervision.TakeTick()) return;

    m_Status.AgeNote();
    // Without a subscribed sink no acknowledgement would come back: no connection to WinCC
    // before Tavrix keeping has one.
    if (m_Keeping.IsWaiting() && !m_Keeping.WaitForTavrix()) {
        PublishStatus(StationPhase::kRunning);
        m_Supervision.Rearm();
        return;
    }
    m_Mirroring.Supervise();
    m_Keeping.SuperviseRenewal();
    const SupervisionStep step = m_Supervision.SuperviseConnection();
    m_Status.ShowStationState(m_Supervision.State());
    if (step.answered) {
        m_bProjectRuns = step.runs;
        m_Ownership.SuperviseClaim();
        // Acknowledgements that came while the link was down go now that it is up again.
        m_AckKeeper.Supervise(m_Supervision.LinkUp(step), IsActiveStation(m_Supervision.State()));
        m_Supervision.WatchNotificationBacklog(step);
        m_Status.SupervisePager();
    }
    m_Status.ShowFaults(m_PageLog.UnseenFaults());
    // A store that failed under any part says so at the tick, whether WinCC answers or not.
    m_Status.ShowStoreFailure(m_Store.store->Failure());
    PublishStatus(StationPhase::kRunning);
    m_Supervision.Rearm();
}

void CMorlecStation::PublishStatus(StationPhase phase) {
    if (!m_pStatusBoard) return;
    StationStatus status;
    status.phase = phase;
    status.caption = m_Status.Caption();
    status.project = m_SettingsPage.Settings().m_strProject;
    const int state = m_Supervision.State();
    if (state >= 0 && state < std::numeric_limits<int>::max()) {
        status.role = UtilsGetField(UtilsLoadText(kTextStates), state + 1, ';', true);
    }
    status.projectRuns = m_bProjectRuns;
    status.winccConnected =
        m_bProjectRuns && m_Supervision.IsConnected() && m_Connection.IsConnected();
    const PagerOutboxState outbox = m_Outbox.GetState();
    const ComPtr<IUnknown> tavrix = GetTavrix();
    status.tavrixReachable = !m_Keeping.IsWaiting() && tavrix &&
                             !PagerKeptObjectLost(tavrix.Get()) && !outbox.unreachable;
    status.waiting = outbox.waiting;
    status.oldestWaitMs = outbox.oldestWaitMs;
    status.possibleDoubles = m_Outbox.PossibleDoubles();
    status.storeFailure = outbox.storeFailure;
    status.notForwarded = m_PageLog.UnseenFaults();
    m_pStatusBoard->Publish(status);
}

// ---- Control events ------------------------------------------------------------------------

void CMorlecStation::SetProject(const std::string& path) {
    if (m_bClosed) return;
    m_SettingsPage.SetProject(path);
}

void CMorlecStation::OnChooseProject(const std::optional<std::string>& path) {
    if (!path) return;
    m_Mirroring.Settle();
    m_SettingsPage.SetProject(*path);
    m_SettingsPage.ApplyMsgPriority();
}

TestPageStation CMorlecStation::TestPageState() {
    TestPageStation state;
    state.tavrixThere = static_cast<bool>(m_Keeping.Tavrix());
    if (state.tavrixThere) m_Keeping.ReadTargets();
    state.recipients = m_Keeping.Targets();
    state.state = m_Supervision.State();
    return state;
}

TestPageResult CMorlecStation::SendTestPage(const std::string& recipient, const std::string& text) {
    return m_TestPage.Send(*m_Snapshot.Get(), recipient, text, m_context.clock.NowMs());
}

void CMorlecStation::OnDiagnosticsWindow() {
    InfoShowDiagnostics();
    m_Status.ListWaitingCommands();
    // The fault lines are there: the operator has looked.
    FaultsSeen();
}

std::unique_ptr<IPageLogSource> CMorlecStation::OpenPageLogSource() {
    std::unique_ptr<CPageLogReader> reader;
    std::string why;
    if (!m_context.storePath.empty() && m_Store.store->Failure().empty() &&
        CPageLogReader::Open(m_context.storePath, reader, why)) {
        return reader;
    }
    return std::make_unique<CPageLogPagedSource>(*m_Store.store);
}

void CMorlecStation::OnPageLogWindowOpened() {
    FaultsSeen();
}

void CMorlecStation::FaultsSeen() {
    m_PageLog.MarkFaultsSeen();
    m_Status.ShowFaults(0);
}

void CMorlecStation::OnClicked(int id) {
    if (m_bClosed) return;
    switch (id) {
        case kIdcDiagnose:
            m_SettingsPage.OnDiagnoseClicked();
            break;
        case kIdcSendAllMessages:
            m_SettingsPage.OnSendAllClicked();
            break;
        case kIdcTerminateOnShutdown:
            m_SettingsPage.OnTerminateClicked();
            break;
        case kIdcExitTavrixOnClose:
            m_SettingsPage.OnExitTavrixClicked();
            break;
        case kIdcSignTavrixToCC:
        case kIdcUseMessagePriority:
            m_SettingsPage.OnHandlingChanged();
            break;
        // A catalogue step settles the partner mirroring first, so the pass never copies or
        // swaps over what the step changes.
        case kIdcPreselect:
            m_Mirroring.Settle();
            m_CatalogueSteps.OnPreselect();
            break;
        case kIdcAssign:
            m_Mirroring.Settle();
            m_CatalogueSteps.OnAssign();
            break;
        case kIdcImport:
            m_Mirroring.Settle();
            m_CatalogueSteps.OnImport();
            break;
        case kIdcChooseProject:
            OnChooseProject(m_SettingsPage.ChooseProject());
            break;
        case kIdcTakeOverProject:
            OnChooseProject(m_SettingsPage.TakeOverRuntimeProject());
            break;
        case kIdcDiagnosticsWindow:
            OnDiagnosticsWindow();
            break;
        default:
            break;
    }
}

void CMorlecStation::OnSelectionChanged(int id) {
    if (m_bClosed) return;
    switch (id) {
        case kIdcHandleGoing:
        case kIdcHandleSigning:
        case kIdcOnCloseAction:
            m_SettingsPage.OnHandlingChanged();
            break;
        case kIdcDefaultTarget:
            m_SettingsPage.OnDefaultTargetSelected(m_Keeping.TargetItems());
            break;
        default:
            break;
    }
}

void CMorlecStation::OnTextChanged(int id) {
    if (m_bClosed) return;
    switch (id) {
        case kIdcTxtComming:
        case kIdcTxtGoing:
        case kIdcTxtSigned:
            m_SettingsPage.OnPrefixChanged(id);
            break;
        case kIdcDefaultTarget:
            m_SettingsPage.OnDefaultTargetEdited();
            break;
        default:
            break;
    }
}
