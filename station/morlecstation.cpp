// The station's opening, its orderly end and the dispatch of the window's control events.

#include "station/morlecstation.h"

#include <utility>

#include "config/settingmodes.h"
#include "pager/tavrixsend.h"
#include "station/infocomponent.h"
#include "station/stationtexts.h"

namespace {

// The two added system commands and the close command carry flags in their low 4 bits.
constexpr uint32_t kSysCmdMask = 0xFFF0;

}  // namespace

CMorlecStation::CMorlecStation(CStationView& view, const StationContext& context, bool debug)
    : m_view(view),
      m_windowThread(std::this_thread::get_id()),
      m_context(context),
      m_Diagnostics(debug, context.viewer),
      m_Outbox(m_Diagnostics, PagerDeliverAlarmCommand, context.clock, context.files),
      m_Forwarder(m_Snapshot, m_Diagnostics, m_Outbox, [this] { OnShutdown(); }),
      m_Link(m_Forwarder, context.scada),
      m_AckKeeper(m_Link, m_Forwarder, context.clock),
      m_PagerLinks{m_Snapshot, m_Diagnostics, m_Tavrix, m_AckKeeper},
      m_TavrixRenewal(m_PagerLinks) {
    PublishSettings();
}

CMorlecStation::~CMorlecStation() {
    if (m_bOpened && !m_bClosed) Close();
}

// ---- Opening and ending ------------------------------------------------------------------

void CMorlecStation::Open() {
    m_bOpened = true;
    m_Settings.LoadRedundancy();
    m_Link.Catalogue().SetValueField(UtilsLoadText(kTextValueField));
    LoadSettings();
    if (m_Diagnostics.IsDiagnosticsOn()) InfoShowDiagnostics();
    PutBoundValues();

    // Without a server the list stays empty, but the combo still shows the default recipient
    // the file holds.
    KeepTavrix();
    RefillTargets();

    ShowConnectionCaption();
    m_view.SetCheck(kIdcSendAllMessages, m_Settings.m_bSendAllMessages);
    m_view.SetCheck(kIdcTerminateOnShutdown, m_Settings.m_bTerminateOnShutdown);
    m_view.SetCheck(kIdcExitTavrixOnClose, m_Settings.m_bExitTavrixOnClose);
    if (m_Settings.m_strTextBlock.empty()) {
        m_view.SetSelection(kIdcTextBlock, 0);
    } else {
        m_view.SetText(kIdcTextBlock, m_Settings.m_strTextBlock);
    }
    m_view.SetSelection(kIdcTargetBlock, m_Settings.m_nTargetBlock);
    ShowStatus(UtilsLoadText(kTextNoWinCC));

    SetProject(m_Settings.m_strProject);
    // The commands a former run left go out first, before anything WinCC reports now.
    m_Outbox.OpenJournal(OutboxFileName(m_Settings.m_strProject));
    m_Outbox.Start();

    m_bConnected = false;
    m_MirrorTimeout.Set(kMirrorInterval);

    if (!GetTavrix()) ShowStatus(UtilsLoadText(kTextNoTavrix));
    // Without a subscribed sink no acknowledgement would come back, so the station does not
    // connect to WinCC yet; the timer runs all the same and tries the server again at every
    // tick, so a station started before its Tavrix server connects as soon as it answers.
    m_bWaitingForTavrix = !(GetTavrix() && SubscribeSink());
    if (m_bWaitingForTavrix) m_TavrixRenewal.StartFailing();
    StartSupervision(kFirstTickDelay);

    // The project was opened above, so the link knows by now whether it has priorities.
    ApplyMsgPriority();
}

void CMorlecStation::OnClose() {
    switch (m_Settings.m_nOnCloseAction) {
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
    m_bClosed = true;
    // A tick that is still on its way must not connect again.
    m_nTimer = 0;
    m_Link.Connection().Disconnect();
    m_Link.Connection().CloseProject();
    // No notification comes any more; what still waits stays in the journal for the next run.
    m_Outbox.Stop();
    ReleaseTavrix();
}

void CMorlecStation::OnSessionEnd() {
    SendTavrixExit();
    EndProgram();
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
    if (m_Settings.m_bTerminateOnShutdown) EndProgram();
}

bool CMorlecStation::OnWindowThread() const {
    return std::this_thread::get_id() == m_windowThread;
}

// ---- Control events ------------------------------------------------------------------------

void CMorlecStation::OnClicked(int id) {
    switch (id) {
        case kIdcDiagnose:
            OnDiagnoseClicked();
            break;
        case kIdcSendAllMessages:
            OnSendAllClicked();
            break;
        case kIdcTerminateOnShutdown:
            OnTerminateClicked();
            break;
        case kIdcExitTavrixOnClose:
            OnExitTavrixClicked();
            break;
        case kIdcSignTavrixToCC:
        case kIdcUseMessagePriority:
            OnHandlingChanged();
            break;
        case kIdcPreselect:
            OnPreselect();
            break;
        case kIdcAssign:
            OnAssign();
            break;
        case kIdcChooseProject:
            OnChooseProject();
            break;
        case kIdcImport:
            OnImport();
            break;
        case kIdcDiagnosticsWindow:
            OnDiagnosticsWindow();
            break;
        default:
            break;
    }
}

void CMorlecStation::OnSelectionChanged(int id) {
    switch (id) {
        case kIdcHandleGoing:
        case kIdcHandleSigning:
        case kIdcOnCloseAction:
            OnHandlingChanged();
            break;
        case kIdcDefaultTarget:
            OnDefaultTargetSelected();
            break;
        default:
            break;
    }
}

void CMorlecStation::OnTextChanged(int id) {
    switch (id) {
        case kIdcTxtComming:
        case kIdcTxtGoing:
        case kIdcTxtSigned:
            OnPrefixChanged(id);
            break;
        case kIdcDefaultTarget:
            OnDefaultTargetEdited();
            break;
        default:
            break;
    }
}
