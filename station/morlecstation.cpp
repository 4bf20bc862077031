#include "station/morlecstation.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "config/settingmodes.h"
#include "pager/pagersnapshot.h"
#include "pager/servername.h"
#include "pager/targetlist.h"
#include "pager/tavrixsend.h"
#include "platform/tavrix/language.h"
#include "platform/tavrix/tavrix.h"
#include "station/caption.h"
#include "station/infocomponent.h"
#include "wincc/textblockmask.h"

namespace {

// String table entries.
constexpr unsigned kTextNoWinCC = 102;
constexpr unsigned kTextImportFailed = 104;
constexpr unsigned kTextProjectFilter = 107;
constexpr unsigned kTextConnectFailed = 108;
constexpr unsigned kTextStates = 111;
constexpr unsigned kTextValueField = 113;
constexpr unsigned kTextNoTavrix = 114;
constexpr unsigned kTextNothingImported = 115;

// The supervision: the first tick soon after opening, then one a second after each tick.
constexpr uint32_t kFirstTickDelay = 100;
constexpr uint32_t kTickInterval = 1000;
constexpr uint32_t kSupervisionTimerId = 1;

// The trace viewer's command that starts a new block of lines.
constexpr uint32_t kTraceNewBlock = 0x80000000u;

// Longest start of a diagnostics line that is held for the rest of its line. A longer text
// without a line end is a line that formatting cut short, and goes out at once.
constexpr size_t kMaxPendingDiagnostics = 1024;

// The two added system commands and the close command carry flags in their low 4 bits.
constexpr uint32_t kSysCmdMask = 0xFFF0;

// Latin-1 letters folded to lower case, for the order of a sorted combo box.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    return c;
}

// The order in which a sorted combo box shows its items: letter case ignored first, the
// bytes deciding between names that differ only in case.
bool ComboOrder(const std::string& a, const std::string& b) {
    auto less = [](char x, char y) {
        return FoldCase(static_cast<unsigned char>(x)) < FoldCase(static_cast<unsigned char>(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) return false;
    return a < b;
}

std::string TrimWhiteSpace(const std::string& text) {
    constexpr const char* kWhite = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(kWhite);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(kWhite);
    return text.substr(first, last - first + 1);
}

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    explicit WaitCursor(CStationView& view) : m_view(view) { m_view.SetWaitCursor(true); }
    ~WaitCursor() { m_view.SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CStationView& m_view;
};

}  // namespace

CMorlecStation::CMorlecStation(CStationView& view, bool debug)
    : m_view(view), m_windowThread(std::this_thread::get_id()), m_bDiagnose(debug) {}

CMorlecStation::~CMorlecStation() {
    if (m_bOpened && !m_bClosed) Close();
}

// ---- Opening and ending ------------------------------------------------------------------

void CMorlecStation::Open() {
    m_bOpened = true;
    m_Settings.LoadRedundancy();
    SetValueField(UtilsLoadText(kTextValueField));
    LoadSettings();
    if (m_bDiagnose) InfoShowDiagnostics();
    PutBoundValues();

    // A recipient table that breaks the object makes it be created once more, so the sink
    // below can subscribe and the supervision starts.
    if (TavrixKeepObject(*this, m_arrTargets, nullptr)) RefillTargets();

    m_view.SetText(kIdcConnection, GetVersionText());
    m_view.SetCheck(kIdcSendAllMessages, m_Settings.m_bSendAllMessages);
    m_view.SetCheck(kIdcTerminateOnShutdown, m_Settings.m_bTerminateOnShutdown);
    m_view.SetCheck(kIdcExitTavrixOnClose, m_Settings.m_bExitTavrixOnClose);
    if (m_Settings.m_strTextBlock.empty()) {
        m_view.SetSelection(kIdcTextBlock, 0);
    } else {
        m_view.SetText(kIdcTextBlock, m_Settings.m_strTextBlock);
    }
    m_view.SetSelection(kIdcTargetBlock, m_Settings.m_nTargetBlock);
    m_view.SetText(kIdcStatus, UtilsLoadText(kTextNoWinCC));

    SetProject(m_Settings.m_strProject);

    m_bConnected = false;
    m_MirrorTimeout.Set(kMirrorInterval);

    if (GetTavrix()) {
        m_pEvSink = CTavrixEvSink::Create();
        if (m_pEvSink->Init(this)) StartSupervision(kFirstTickDelay);
    } else {
        m_view.SetText(kIdcStatus, UtilsLoadText(kTextNoTavrix));
    }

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
    Disconnect();
    CloseProject();
    // The sink goes only after the kept object: when the server went away the sink cannot
    // unsubscribe, and releasing the object is what ends its subscription then.
    ComPtr<CTavrixEvSink> sink = std::move(m_pEvSink);
    if (sink) sink->Exit();
    if (m_Settings.m_bExitTavrixOnClose) SendTavrixExit();
    SetTavrix({});
    sink.Reset();
}

void CMorlecStation::OnSessionEnd() {
    SendTavrixExit();
    EndProgram();
}

// ---- Supervision ---------------------------------------------------------------------------

void CMorlecStation::StartSupervision(uint32_t firstDelay) {
    m_view.StartTimer(firstDelay);
    m_nTimer = kSupervisionTimerId;
}

void CMorlecStation::OnTimer() {
    // One tick at a time: the timer is started again only when this tick's work is done.
    if (m_nTimer == 0) return;
    m_nTimer = 0;

    MirrorPartnerFiles(m_MirrorTimeout, m_Settings, *this);

    // After a restart of the Tavrix server the old subscription is dead: without a new one
    // no acknowledgement would come back.
    if (m_TavrixRenewal.Supervise(m_pEvSink, m_arrTargets)) RefillTargets();

    std::string runtimeProject;
    const bool runs = GetRuntimeProject(runtimeProject);
    // When the link disconnected itself (WinCC shut down or deactivated the project) and a
    // project runs again by this tick, it is connected again now: a project that stopped
    // and started between two ticks is never seen as not running.
    if (runs && m_bConnected && !IsConnected()) m_bConnected = false;
    if (runs && m_bConnected) {
        const int state = GetRedundancyState();
        // The value read is compared, before 0 is replaced: while the tag reads 0, the
        // connection line and the lamp are shown again at every tick.
        if (state != m_nState) ShowConnectionState(state);
    } else if (runs) {
        {
            std::lock_guard<std::mutex> lock(m_csShared);
            m_nState = kRedundancyNotRead;
        }
        if (Connect(ServerName)) {
            m_bConnected = true;
            m_view.SetText(kIdcStatus, runtimeProject);
            m_view.ShowLamp(kBmpLampActive);
            // The running project's messages are the ones forwarded: its priorities decide,
            // also when WinCC started after the window opened.
            ApplyMsgPriority();
        } else {
            m_view.SetText(kIdcStatus, UtilsLoadText(kTextConnectFailed));
        }
    } else if (m_bConnected) {
        Disconnect();
        m_bConnected = false;
        m_view.SetText(kIdcStatus, UtilsLoadText(kTextNoWinCC));
        m_view.SetText(kIdcConnection, GetVersionText());
        m_view.ShowLamp(kBmpLampDisconnected);
        OnShutdown();
    }

    if (!m_bClosed) StartSupervision(kTickInterval);
}

void CMorlecStation::ShowConnectionState(int state) {
    if (state == kRedundancyUndefined) {
        state = ServerName.empty() ? kRedundancySingleStation : kRedundancyClient;
    }
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        m_nState = state;
    }
    // A value beyond the table has no name.
    const int field = state < std::numeric_limits<int>::max() ? state + 1 : 0;
    const std::string name = UtilsGetField(UtilsLoadText(kTextStates), field, ';', true);
    m_view.SetText(kIdcConnection, GetVersionText() + " : " + name);
    m_view.ShowLamp(IsActiveStation(state) ? kBmpLampActive : kBmpLampInactive);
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

void CMorlecStation::OnHandlingChanged() {
    TakeBoundValues();
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        // While the project offers no priorities the box shows them off, yet the file keeps
        // the operator's choice for a project that has them. Readers never see the swap: they
        // take the same lock.
        const bool inMemory = m_Settings.m_bUseMessagePriority;
        m_Settings.m_bUseMessagePriority = m_bPriorityChoice;
        written = m_Settings.WriteHandling();
        m_Settings.m_bUseMessagePriority = inMemory;
    }
    ReportSettingsWrite(written);
}

void CMorlecStation::OnPrefixChanged(int id) {
    TakeBoundValues();
    bool written = true;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        switch (id) {
            case kIdcTxtComming:
                written = m_Settings.WriteTxtComming(m_Settings.m_strTxtComming);
                break;
            case kIdcTxtGoing:
                written = m_Settings.WriteTxtGoing(m_Settings.m_strTxtGoing);
                break;
            case kIdcTxtSigned:
                written = m_Settings.WriteTxtSigned(m_Settings.m_strTxtSigned);
                break;
            default:
                break;
        }
    }
    ReportSettingsWrite(written);
}

void CMorlecStation::OnDefaultTargetEdited() {
    const std::string text = m_view.GetText(kIdcDefaultTarget);
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        written = m_Settings.WriteDefaultTarget(text);
    }
    ReportSettingsWrite(written);
}

void CMorlecStation::OnDefaultTargetSelected() {
    const int index = m_view.GetSelection(kIdcDefaultTarget);
    if (index < 0 || index >= static_cast<int>(m_arrTargetItems.size())) return;
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        written = m_Settings.WriteDefaultTarget(m_arrTargetItems[static_cast<size_t>(index)]);
    }
    ReportSettingsWrite(written);
}

void CMorlecStation::OnSendAllClicked() {
    const bool sendAll = m_view.GetCheck(kIdcSendAllMessages);
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        written = m_Settings.WriteSendAllMessages(sendAll);
    }
    ReportSettingsWrite(written);
    m_view.EnableControl(kIdcPreselect, IsProjectOpen() && !sendAll);
}

void CMorlecStation::OnTerminateClicked() {
    const bool terminate = m_view.GetCheck(kIdcTerminateOnShutdown);
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        written = m_Settings.WriteTerminateOnShutdown(terminate);
    }
    ReportSettingsWrite(written);
}

void CMorlecStation::OnExitTavrixClicked() {
    const bool exitTavrix = m_view.GetCheck(kIdcExitTavrixOnClose);
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        written = m_Settings.WriteExitTavrixOnClose(exitTavrix);
    }
    ReportSettingsWrite(written);
}

void CMorlecStation::ReportSettingsWrite(bool written) {
    if (written) return;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        line = m_Settings.GetLastWriteError();
    }
    WriteDiagnostics("Morlec: " + line + "\n");
}

void CMorlecStation::OnDiagnoseClicked() {
    TakeBoundValues();
}

void CMorlecStation::OnChooseProject() {
    std::optional<std::string> path =
        m_view.ChooseProjectFile(UtilsLoadText(kTextProjectFilter), "MCP");
    if (!path) return;
    SetProject(*path);
    ApplyMsgPriority();
}

void CMorlecStation::OnImport() {
    WaitCursor wait(m_view);
    const std::string textBlock = m_view.GetText(kIdcTextBlock);
    const int targetBlock = m_view.GetSelection(kIdcTargetBlock);
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        written = m_Settings.WriteImportBlocks(textBlock, targetBlock);
    }
    ReportSettingsWrite(written);
    RunImport();
}

bool CMorlecStation::RunImport() {
    const std::string project = m_Settings.m_strProject;
    const int targetBlock = m_Settings.m_nTargetBlock;
    OpenProject(project);
    if (!GetClassList() ||
        !GetAlarmList(MakeTextBlockMask(m_Settings.m_strTextBlock), targetBlock)) {
        m_view.ShowMessageBox(UtilsLoadText(kTextImportFailed));
        return false;
    }
    if (IsCatalogueEmpty()) {
        m_view.ShowMessageBox(UtilsLoadText(kTextNothingImported));
        LoadCatalogue(project);
        return true;
    }
    // Recipients taken from a text block are newer than those of the file.
    MergeCatalogue(project, targetBlock == 0);
    SaveCatalogue(project);
    return true;
}

void CMorlecStation::OnPreselect() {
    WaitCursor wait(m_view);
    const std::string project = m_Settings.m_strProject;
    OpenProject(project);
    if (IsCatalogueEmpty()) {
        // The import's outcome is not looked at: the dialog opens even on an empty list.
        OnImport();
    } else if (!GetClassList()) {
        m_view.ShowMessageBox(UtilsLoadText(kTextImportFailed));
        return;
    }
    MergeCatalogue(project, true);
    // The dialog works on copies; states that change while it is open are kept by SetAlarms.
    const CWinCCClassArray classes = GetClassesCopy();
    CWinCCAlarmArray alarms = GetAlarmsCopy();
    const bool accepted = m_view.RunPreselection(classes, alarms, m_Settings);
    // The dialog writes its filter keys itself; the mirroring must not take them for a
    // hand edit of the file.
    m_Settings.RecordConfigTime();
    if (!accepted) return;
    SetAlarms(alarms);
    SaveCatalogue(project);
}

void CMorlecStation::OnAssign() {
    WaitCursor wait(m_view);
    UpdateTargetList(*this, m_arrTargets);
    RefillTargets();
    const CWinCCClassArray classes = GetClassesCopy();
    CWinCCAlarmArray alarms = GetAlarmsCopy();
    if (!m_view.RunAssignment(classes, alarms, m_arrTargets)) return;
    SetAlarms(alarms);
    SaveCatalogue(m_Settings.m_strProject);
}

void CMorlecStation::OnDiagnosticsWindow() {
    InfoShowDiagnostics();
}

// ---- Bound controls and project ------------------------------------------------------------

void CMorlecStation::TakeBoundValues() {
    const bool diagnose = m_view.GetCheck(kIdcDiagnose);
    const bool signToCC = m_view.GetCheck(kIdcSignTavrixToCC);
    const bool usePriority = m_view.GetCheck(kIdcUseMessagePriority);
    // The stored prefixes are trimmed; memory holds them the same way, so a field that
    // still shows the blanks typed earlier does not bring them back.
    std::string txtComming = TrimWhiteSpace(m_view.GetText(kIdcTxtComming));
    std::string txtGoing = TrimWhiteSpace(m_view.GetText(kIdcTxtGoing));
    std::string txtSigned = TrimWhiteSpace(m_view.GetText(kIdcTxtSigned));
    const int handleGoing = m_view.GetSelection(kIdcHandleGoing);
    const int handleSigning = m_view.GetSelection(kIdcHandleSigning);
    const int onCloseAction = m_view.GetSelection(kIdcOnCloseAction);

    m_bDiagnose = diagnose;
    // A disabled 1010 says nothing of the operator's choice.
    if (m_bPriorityOffered) m_bPriorityChoice = usePriority;
    std::lock_guard<std::mutex> lock(m_csShared);
    m_Settings.m_bSignTavrixToCC = signToCC ? 1 : 0;
    m_Settings.m_bUseMessagePriority = m_bPriorityOffered && usePriority;
    m_Settings.m_strTxtComming = std::move(txtComming);
    m_Settings.m_strTxtGoing = std::move(txtGoing);
    m_Settings.m_strTxtSigned = std::move(txtSigned);
    m_Settings.m_nHandleGoing = handleGoing;
    m_Settings.m_nHandleSigning = handleSigning;
    m_Settings.m_nOnCloseAction = onCloseAction;
}

void CMorlecStation::PutBoundValues() {
    m_view.SetCheck(kIdcDiagnose, m_bDiagnose);
    m_view.SetCheck(kIdcSignTavrixToCC, m_Settings.m_bSignTavrixToCC != 0);
    m_view.SetCheck(kIdcUseMessagePriority, m_Settings.m_bUseMessagePriority != 0);
    m_view.SetText(kIdcTxtComming, m_Settings.m_strTxtComming);
    m_view.SetText(kIdcTxtGoing, m_Settings.m_strTxtGoing);
    m_view.SetText(kIdcTxtSigned, m_Settings.m_strTxtSigned);
    m_view.SetSelection(kIdcHandleGoing, m_Settings.m_nHandleGoing);
    m_view.SetSelection(kIdcHandleSigning, m_Settings.m_nHandleSigning);
    m_view.SetSelection(kIdcOnCloseAction, m_Settings.m_nOnCloseAction);
}

void CMorlecStation::ApplyEnabling() {
    const bool open = IsProjectOpen();
    m_view.EnableControl(kIdcPreselect, open && !m_Settings.m_bSendAllMessages);
    m_view.EnableControl(kIdcImport, open);
}

void CMorlecStation::ApplyMsgPriority() {
    m_bPriorityOffered = HasMsgPriority();
    bool use = false;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        m_Settings.m_bUseMessagePriority = m_bPriorityOffered && m_bPriorityChoice;
        use = m_Settings.m_bUseMessagePriority;
    }
    m_view.SetCheck(kIdcUseMessagePriority, use);
    m_view.EnableControl(kIdcUseMessagePriority, m_bPriorityOffered);
}

void CMorlecStation::SetProject(const std::string& path) {
    bool written = true;
    {
        std::lock_guard<std::mutex> lock(m_csShared);
        if (path != m_Settings.m_strProject) written = m_Settings.WriteProject(path);
        ServerName = PagerServerName(path);
    }
    ReportSettingsWrite(written);
    const std::string project = m_Settings.m_strProject;
    m_view.SetText(kIdcProject, project);
    m_view.SetCaption(MakeCaption(path));
    if (!project.empty()) OpenProject(project);
    ApplyEnabling();
    LoadCatalogue(project);
    MergeCatalogue(project, true);
}

void CMorlecStation::RefillTargets() {
    m_arrTargetItems = m_arrTargets;
    std::stable_sort(m_arrTargetItems.begin(), m_arrTargetItems.end(), ComboOrder);
    m_view.SetItems(kIdcDefaultTarget, m_arrTargetItems);
    m_view.SetText(kIdcDefaultTarget, m_Settings.m_strDefaultTarget);
}

void CMorlecStation::LoadSettings() {
    std::lock_guard<std::mutex> lock(m_csShared);
    // The file's "UseMessagePriority" is read as it is and kept apart; memory holds it only
    // while the project last applied offers priorities. Before the first project is applied
    // none are known, and ApplyMsgPriority decides once it is.
    m_Settings.LoadSettings(true);
    m_bPriorityChoice = m_Settings.m_bUseMessagePriority;
    if (!m_bPriorityOffered) m_Settings.m_bUseMessagePriority = false;
    SetValueField(m_Settings.m_strValueField);
}

// ---- Tavrix --------------------------------------------------------------------------------

void CMorlecStation::SetTavrix(ComPtr<IUnknown> tavrix) {
    {
        std::lock_guard<std::mutex> lock(m_csTavrix);
        std::swap(m_pTavrix, tavrix);
    }
    // The old object is released outside the lock: releasing it ends its subscriptions,
    // which waits for an event in progress.
    tavrix.Reset();
}

void CMorlecStation::SendTavrixExit() {
    try {
        ComPtr<IUnknown> tavrix = GetTavrix();
        TavrixCommandResult(tavrix.Get(), kTavrixExit);
    } catch (const std::exception&) {
        // The server may already be gone; the program ends all the same.
    }
}

ComPtr<IUnknown> CMorlecStation::GetTavrix() const {
    std::lock_guard<std::mutex> lock(m_csTavrix);
    return m_pTavrix;
}

// ---- Alarm handler interface ---------------------------------------------------------------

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

void CMorlecStation::OnAlarmNew(CWinCCAlarm alarm) {
    m_Forwarder.OnAlarmNew(alarm);
}

void CMorlecStation::OnAlarmSigned(CWinCCAlarm alarm) {
    m_Forwarder.OnAlarmSigned(alarm);
}

void CMorlecStation::OnAlarmGone(CWinCCAlarm alarm) {
    m_Forwarder.OnAlarmGone(alarm);
}

bool CMorlecStation::IsDiagnosticsOn() {
    return m_bDiagnose;
}

void CMorlecStation::WriteDiagnostics(const std::string& text) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_csDiagnostics);
        auto pending = m_PendingDiagnostics.find(std::this_thread::get_id());
        if (pending != m_PendingDiagnostics.end()) {
            line = std::move(pending->second);
            m_PendingDiagnostics.erase(pending);
        }
        if (!m_bDiagnose) return;
        line += text;
        // The viewer ends a line at every new block, so the parts of a line go out together.
        if (!line.empty() && line.back() != '\n' && line.size() < kMaxPendingDiagnostics) {
            m_PendingDiagnostics.emplace(std::this_thread::get_id(), std::move(line));
            return;
        }
    }
    if (line.empty()) return;
    UtilsTraceConnect();
    UtilsTraceCommand(kTraceNewBlock);
    UtilsTraceText(line);
}

PagerSnapshot CMorlecStation::GetPagerSnapshot() const {
    std::lock_guard<std::mutex> lock(m_csShared);
    return MakeSnapshot();
}

PagerSnapshot CMorlecStation::MakeSnapshot() const {
    return MakePagerSnapshot(m_Settings, ServerName, m_nState);
}

bool CMorlecStation::AcknowledgeInWinCC(int32_t number) {
    bool found = false;
    return CWinCCInterface::ResetMsgByNumber(number, &found) && found;
}

// ---- Partner mirroring ---------------------------------------------------------------------

void CMorlecStation::ReloadSettings() {
    LoadSettings();
    PutBoundValues();
    m_view.SetText(kIdcDefaultTarget, m_Settings.m_strDefaultTarget);
    m_view.SetCheck(kIdcSendAllMessages, m_Settings.m_bSendAllMessages);
    m_view.SetCheck(kIdcTerminateOnShutdown, m_Settings.m_bTerminateOnShutdown);
    m_view.SetCheck(kIdcExitTavrixOnClose, m_Settings.m_bExitTavrixOnClose);
    SetProject(m_Settings.m_strProject);
    ApplyMsgPriority();
}

std::string CMorlecStation::GetCatalogueFile() const {
    return CWinCCAlarmArray::GetFileName(m_Settings.m_strProject);
}

void CMorlecStation::ReloadCatalogue() {
    LoadCatalogue(m_Settings.m_strProject);
    MergeCatalogue(m_Settings.m_strProject, true);
}
