// The settings page: the change handlers of the window's controls, the bound values, the
// project path and the one door through which every change reaches the alarm path.

#include <string>
#include <utility>

#include "pager/servername.h"
#include "station/caption.h"
#include "station/infocomponent.h"
#include "station/lampstate.h"
#include "station/morlecstation.h"
#include "station/stationtexts.h"

void CMorlecStation::PublishSettings() {
    PagerSnapshot snapshot = PagerMakeSnapshot(m_Settings, m_strServerName, m_nState);
    snapshot.m_bProjectOwned = m_bProjectOwned;
    m_Snapshot.Publish(std::move(snapshot));
    // Events that came before the redundancy state was read are decided by it now.
    m_Forwarder.OnStateKnown();
}

void CMorlecStation::OnHandlingChanged() {
    TakeBoundValues();
    // While the project offers no priorities the box shows them off, yet the file keeps the
    // operator's choice for a project that has them. The alarm path never sees the swap: it
    // reads the snapshot published below.
    const bool inMemory = m_Settings.m_bUseMessagePriority;
    m_Settings.m_bUseMessagePriority = m_bPriorityChoice;
    const ConfigWriteResult written = m_Settings.WriteHandling();
    m_Settings.m_bUseMessagePriority = inMemory;
    PublishSettings();
    ReportSettingsWrite(written);
}

void CMorlecStation::OnPrefixChanged(int id) {
    TakeBoundValues();
    ConfigWriteResult written;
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
    PublishSettings();
    ReportSettingsWrite(written);
}

void CMorlecStation::OnDefaultTargetEdited() {
    const ConfigWriteResult written =
        m_Settings.WriteDefaultTarget(m_view.GetText(kIdcDefaultTarget));
    PublishSettings();
    ReportSettingsWrite(written);
}

void CMorlecStation::OnDefaultTargetSelected() {
    const int index = m_view.GetSelection(kIdcDefaultTarget);
    if (index < 0 || index >= static_cast<int>(m_arrTargetItems.size())) return;
    const ConfigWriteResult written =
        m_Settings.WriteDefaultTarget(m_arrTargetItems[static_cast<size_t>(index)]);
    PublishSettings();
    ReportSettingsWrite(written);
}

void CMorlecStation::OnSendAllClicked() {
    const bool sendAll = m_view.GetCheck(kIdcSendAllMessages);
    const ConfigWriteResult written = m_Settings.WriteSendAllMessages(sendAll);
    PublishSettings();
    ReportSettingsWrite(written);
    m_view.EnableControl(kIdcPreselect, m_Link.Connection().IsProjectOpen() && !sendAll);
}

void CMorlecStation::OnTerminateClicked() {
    ReportSettingsWrite(
        m_Settings.WriteTerminateOnShutdown(m_view.GetCheck(kIdcTerminateOnShutdown)));
}

void CMorlecStation::OnExitTavrixClicked() {
    ReportSettingsWrite(m_Settings.WriteExitTavrixOnClose(m_view.GetCheck(kIdcExitTavrixOnClose)));
}

void CMorlecStation::ReportSettingsWrite(const ConfigWriteResult& written) {
    if (written) return;
    m_Diagnostics.WriteDiagnostics("Morlec: " + written.error + "\n");
    ShowNote(kNoteNotStored);
}

void CMorlecStation::ShowNote(const std::string& note) {
    m_strNote = note;
    m_nNoteTicks = kNoteTicks;
    m_view.SetText(kIdcStatus, note);
}

void CMorlecStation::AgeNote() {
    if (m_nNoteTicks == 0 || --m_nNoteTicks > 0) return;
    // A status shown meanwhile has replaced the note already.
    if (m_view.GetText(kIdcStatus) == m_strNote) ShowDisplay();
}

void CMorlecStation::OnDiagnoseClicked() {
    TakeBoundValues();
    PublishSettings();
}

void CMorlecStation::OnChooseProject() {
    std::optional<std::string> path =
        m_view.ChooseProjectFile(UtilsLoadText(kTextProjectFilter), "MCP");
    if (!path) return;
    SettleMirroring();
    SetProject(*path);
    ApplyMsgPriority();
}

void CMorlecStation::OnDiagnosticsWindow() {
    InfoShowDiagnostics();
    ListWaitingCommands();
}

void CMorlecStation::TakeBoundValues() {
    m_Diagnostics.SetOn(m_view.GetCheck(kIdcDiagnose));
    const bool usePriority = m_view.GetCheck(kIdcUseMessagePriority);
    // A disabled 1010 says nothing of the operator's choice.
    if (m_bPriorityOffered) m_bPriorityChoice = usePriority;
    m_Settings.m_bSignTavrixToCC = m_view.GetCheck(kIdcSignTavrixToCC) ? 1 : 0;
    m_Settings.m_bUseMessagePriority = m_bPriorityOffered && usePriority;
    // The stored prefixes are trimmed; memory holds them the same way, so a field that
    // still shows the blanks typed earlier does not bring them back.
    m_Settings.m_strTxtComming = std::string(UtilsTrim(m_view.GetText(kIdcTxtComming)));
    m_Settings.m_strTxtGoing = std::string(UtilsTrim(m_view.GetText(kIdcTxtGoing)));
    m_Settings.m_strTxtSigned = std::string(UtilsTrim(m_view.GetText(kIdcTxtSigned)));
    m_Settings.m_nHandleGoing = m_view.GetSelection(kIdcHandleGoing);
    m_Settings.m_nHandleSigning = m_view.GetSelection(kIdcHandleSigning);
    m_Settings.m_nOnCloseAction = m_view.GetSelection(kIdcOnCloseAction);
}

void CMorlecStation::PutBoundValues() {
    m_view.SetCheck(kIdcDiagnose, m_Diagnostics.IsDiagnosticsOn());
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
    const bool open = m_Link.Connection().IsProjectOpen();
    m_view.EnableControl(kIdcPreselect, open && !m_Settings.m_bSendAllMessages);
    m_view.EnableControl(kIdcImport, open);
}

void CMorlecStation::ApplyMsgPriority() {
    m_bPriorityOffered = m_Link.Connection().HasMsgPriority();
    m_Settings.m_bUseMessagePriority = m_bPriorityOffered && m_bPriorityChoice;
    PublishSettings();
    m_view.SetCheck(kIdcUseMessagePriority, m_Settings.m_bUseMessagePriority);
    m_view.EnableControl(kIdcUseMessagePriority, m_bPriorityOffered);
}

void CMorlecStation::SetProject(const std::string& path) {
    ApplyProjectPath(path);
    const std::string project = m_Settings.m_strProject;
    m_Link.Catalogue().LoadCatalogue(m_context.files, project);
    m_Link.Catalogue().MergeCatalogue(m_context.files, project, true);
}

void CMorlecStation::ApplyProjectPath(const std::string& path) {
    ConfigWriteResult written;
    if (path != m_Settings.m_strProject) written = m_Settings.WriteProject(path);
    m_strServerName = PagerServerName(path);
    PublishSettings();
    ReportSettingsWrite(written);
    const std::string project = m_Settings.m_strProject;
    m_view.SetText(kIdcProject, project);
    m_strCaption = MakeCaption(path);
    m_view.SetCaption(m_strCaption);
    // The caption names the instance: the endpoint moves with it.
    ClaimProject();
    // The tray's tooltip names the caption.
    ShowDisplay();
    if (!project.empty()) m_Link.Connection().OpenProject(project);
    // The pages still to go belong to the station, whatever the project; their journal is
    // the project's (nothing happens before the outbox opened its first one).
    m_Outbox.MoveJournal(OutboxFileName(project));
    ApplyEnabling();
}

void CMorlecStation::LoadSettings() {
    // The file's "UseMessagePriority" is read as it is and kept apart; memory holds it only
    // while the project last applied offers priorities. Before the first project is applied
    // none are known, and ApplyMsgPriority decides once it is.
    m_Settings.LoadSettings(true);
    AdoptLoadedSettings();
}

void CMorlecStation::AdoptLoadedSettings() {
    m_bPriorityChoice = m_Settings.m_bUseMessagePriority;
    if (!m_bPriorityOffered) m_Settings.m_bUseMessagePriority = false;
    PublishSettings();
    m_Link.Catalogue().SetValueField(m_Settings.m_strValueField);
}

// ---- The preselection's filters --------------------------------------------------------

PreselectFilters CMorlecStation::ReadFilters() {
    return CSettingsFilterStore(m_Settings).ReadFilters();
}

void CMorlecStation::WriteFilters(const std::string& filterNumber, const std::string& filterText) {
    ReportSettingsWrite(m_Settings.WriteFilters(filterNumber, filterText));
}

void CMorlecStation::WriteFilterClass(const std::string& filterClass) {
    ReportSettingsWrite(m_Settings.WriteFilterClass(filterClass));
}

// ---- Window sizes ------------------------------------------------------------------------

std::optional<WindowSize> CMorlecStation::GetWindowSize(const std::string& window) const {
    return CWindowSizes(m_context.files, m_Settings.GetConfigFile()).Read(window);
}

void CMorlecStation::KeepWindowSize(const std::string& window, const WindowSize& size) {
    const std::optional<WindowSize> kept = GetWindowSize(window);
    if (kept && kept->width == size.width && kept->height == size.height) return;
    CWindowSizes sizes(m_context.files, m_Settings.GetConfigFile());
    const ConfigWriteResult written = sizes.Write(window, size);
    m_Settings.RecordConfigTime();
    if (!written) m_Diagnostics.WriteDiagnostics("Morlec: " + written.error + "\n");
}
