#include "station/settingspage.h"

#include <string>
#include <utility>
#include <vector>

#include "pager/servername.h"
#include "station/caption.h"
#include "station/runtimeproject.h"
#include "station/stationtexts.h"

void CSettingsPage::Load() {
    m_Settings.LoadRedundancy();
    m_links.catalogue.SetValueField(UtilsLoadText(kTextValueField));
    // The file's "UseMessagePriority" is read as it is and kept apart; memory holds it only
    // while the project last applied offers priorities. Before the first project is applied
    // none are known, and ApplyMsgPriority decides once it is.
    m_Settings.LoadSettings(true);
    AdoptLoadedSettings();
}

void CSettingsPage::ShowOptions() {
    IStationView& view = m_links.view;
    view.SetCheck(kIdcSendAllMessages, m_Settings.m_bSendAllMessages);
    view.SetCheck(kIdcTerminateOnShutdown, m_Settings.m_bTerminateOnShutdown);
    view.SetCheck(kIdcExitTavrixOnClose, m_Settings.m_bExitTavrixOnClose);
    if (m_Settings.m_strTextBlock.empty()) {
        view.SetSelection(kIdcTextBlock, 0);
    } else {
        view.SetText(kIdcTextBlock, m_Settings.m_strTextBlock);
    }
    view.SetSelection(kIdcTargetBlock, m_Settings.m_nTargetBlock);
}

void CSettingsPage::OnHandlingChanged() {
    TakeBoundValues();
    // While the project offers no priorities the box shows them off, yet the file keeps the
    // operator's choice for a project that has them. The alarm path never sees the swap: it
    // reads the snapshot published below.
    const bool inMemory = m_Settings.m_bUseMessagePriority;
    m_Settings.m_bUseMessagePriority = m_bPriorityChoice;
    const ConfigWriteResult written = m_Settings.WriteHandling();
    m_Settings.m_bUseMessagePriority = inMemory;
    m_links.publish();
    ReportSettingsWrite(written, "Handling",
                        {kIdcSignTavrixToCC, kIdcUseMessagePriority, kIdcHandleGoing,
                         kIdcHandleSigning, kIdcOnCloseAction});
}

void CSettingsPage::OnPrefixChanged(int id) {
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
            return;
    }
    m_links.publish();
    ReportSettingsWrite(written, std::to_string(id), {id});
}

void CSettingsPage::OnDefaultTargetEdited() {
    const ConfigWriteResult written =
        m_Settings.WriteDefaultTarget(m_links.view.GetText(kIdcDefaultTarget));
    m_links.publish();
    ReportSettingsWrite(written, "DefaultTarget", {kIdcDefaultTarget});
}

void CSettingsPage::OnDefaultTargetSelected(const CStringArray& items) {
    const int index = m_links.view.GetSelection(kIdcDefaultTarget);
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    const ConfigWriteResult written =
        m_Settings.WriteDefaultTarget(items[static_cast<size_t>(index)]);
    m_links.publish();
    ReportSettingsWrite(written, "DefaultTarget", {kIdcDefaultTarget});
}

void CSettingsPage::OnSendAllClicked() {
    const bool sendAll = m_links.view.GetCheck(kIdcSendAllMessages);
    const ConfigWriteResult written = m_Settings.WriteSendAllMessages(sendAll);
    m_links.publish();
    ReportSettingsWrite(written, "SendAllMessages", {kIdcSendAllMessages});
    m_links.view.EnableControl(kIdcPreselect, m_links.connection.IsProjectOpen() && !sendAll);
}

void CSettingsPage::OnTerminateClicked() {
    ReportSettingsWrite(
        m_Settings.WriteTerminateOnShutdown(m_links.view.GetCheck(kIdcTerminateOnShutdown)),
        "TerminateOnShutdown", {kIdcTerminateOnShutdown});
}

void CSettingsPage::OnExitTavrixClicked() {
    ReportSettingsWrite(
        m_Settings.WriteExitTavrixOnClose(m_links.view.GetCheck(kIdcExitTavrixOnClose)),
        "ExitTavrixOnClose", {kIdcExitTavrixOnClose});
}

void CSettingsPage::ReportSettingsWrite(const ConfigWriteResult& written,
                                        const std::string& setting, std::vector<int> controls) {
    if (written) {
        if (m_unstored.erase(setting) > 0) ShowUnstored();
        return;
    }
    m_links.diagnostics.WriteDiagnostics("Morlec: " + written.error + "\n");
    // The window names the reason without the file, which every setting shares.
    const std::string prefix = "Writing " + m_Settings.GetConfigFile() + " failed: ";
    m_strUnstoredReason =
        written.error.rfind(prefix, 0) == 0 ? written.error.substr(prefix.size()) : written.error;
    m_unstored[setting] = std::move(controls);
    ShowUnstored();
}

void CSettingsPage::ShowUnstored() {
    std::vector<int> controls;
    for (const auto& [setting, ids] : m_unstored)
        controls.insert(controls.end(), ids.begin(), ids.end());
    if (m_unstored.empty()) m_strUnstoredReason.clear();
    m_links.view.MarkUnstored(controls, m_strUnstoredReason);
    m_links.status.ShowUnstored(m_unstored.size(), m_strUnstoredReason);
}

void CSettingsPage::ForgetUnstored() {
    if (m_unstored.empty()) return;
    m_unstored.clear();
    ShowUnstored();
}

void CSettingsPage::WriteImportBlocks(const std::string& textBlock, int targetBlock) {
    ReportSettingsWrite(m_Settings.WriteImportBlocks(textBlock, targetBlock), "ImportBlocks",
                        {kIdcTextBlock, kIdcTargetBlock});
}

void CSettingsPage::RecordConfigTime() {
    m_Settings.RecordConfigTime();
}

void CSettingsPage::OnDiagnoseClicked() {
    TakeBoundValues();
    m_links.publish();
}

std::optional<std::string> CSettingsPage::ChooseProject() {
    return m_links.view.ChooseProjectFile(UtilsLoadText(kTextProjectFilter), "MCP");
}

std::optional<std::string> CSettingsPage::TakeOverRuntimeProject() {
    return AskRuntimeProject(m_links.connection, m_links.view);
}

void CSettingsPage::TakeBoundValues() {
    const IStationView& view = m_links.view;
    m_links.diagnostics.SetOn(view.GetCheck(kIdcDiagnose));
    const bool usePriority = view.GetCheck(kIdcUseMessagePriority);
    // A disabled 1010 says nothing of the operator's choice.
    if (m_bPriorityOffered) m_bPriorityChoice = usePriority;
    m_Settings.m_bSignTavrixToCC = view.GetCheck(kIdcSignTavrixToCC) ? 1 : 0;
    m_Settings.m_bUseMessagePriority = m_bPriorityOffered && usePriority;
    // The stored prefixes are trimmed; memory holds them the same way, so a field that
    // still shows the blanks typed earlier does not bring them back.
    m_Settings.m_strTxtComming = std::string(UtilsTrim(view.GetText(kIdcTxtComming)));
    m_Settings.m_strTxtGoing = std::string(UtilsTrim(view.GetText(kIdcTxtGoing)));
    m_Settings.m_strTxtSigned = std::string(UtilsTrim(view.GetText(kIdcTxtSigned)));
    m_Settings.m_nHandleGoing = view.GetSelection(kIdcHandleGoing);
    m_Settings.m_nHandleSigning = view.GetSelection(kIdcHandleSigning);
    m_Settings.m_nOnCloseAction = view.GetSelection(kIdcOnCloseAction);
}

void CSettingsPage::PutBoundValues() {
    IStationView& view = m_links.view;
    view.SetCheck(kIdcDiagnose, m_links.diagnostics.IsDiagnosticsOn());
    view.SetCheck(kIdcSignTavrixToCC, m_Settings.m_bSignTavrixToCC != 0);
    view.SetCheck(kIdcUseMessagePriority, m_Settings.m_bUseMessagePriority != 0);
    view.SetText(kIdcTxtComming, m_Settings.m_strTxtComming);
    view.SetText(kIdcTxtGoing, m_Settings.m_strTxtGoing);
    view.SetText(kIdcTxtSigned, m_Settings.m_strTxtSigned);
    view.SetSelection(kIdcHandleGoing, m_Settings.m_nHandleGoing);
    view.SetSelection(kIdcHandleSigning, m_Settings.m_nHandleSigning);
    view.SetSelection(kIdcOnCloseAction, m_Settings.m_nOnCloseAction);
}

void CSettingsPage::ApplyEnabling() {
    const bool open = m_links.connection.IsProjectOpen();
    m_links.view.EnableControl(kIdcPreselect, open && !m_Settings.m_bSendAllMessages);
    m_links.view.EnableControl(kIdcImport, open);
}

void CSettingsPage::ApplyMsgPriority() {
    m_bPriorityOffered = m_links.connection.HasMsgPriority();
    m_Settings.m_bUseMessagePriority = m_bPriorityOffered && m_bPriorityChoice;
    m_links.publish();
    m_links.view.SetCheck(kIdcUseMessagePriority, m_Settings.m_bUseMessagePriority);
    m_links.view.EnableControl(kIdcUseMessagePriority, m_bPriorityOffered);
}

void CSettingsPage::SetProject(const std::string& path) {
    ApplyProjectPath(path);
    const std::string project = m_Settings.m_strProject;
    m_links.catalogue.LoadCatalogue(m_links.files, project);
    m_links.catalogue.MergeCatalogue(m_links.files, project, true);
}

void CSettingsPage::ApplyProjectPath(const std::string& path) {
    const bool changed = path != m_Settings.m_strProject;
    ConfigWriteResult written;
    if (changed) written = m_Settings.WriteProject(path);
    m_strServerName = PagerServerName(path);
    m_links.publish();
    // The same path applied again writes nothing, so it says nothing of what the file holds.
    if (changed) ReportSettingsWrite(written, "Project", {kIdcProject});
    const std::string project = m_Settings.m_strProject;
    m_links.view.SetText(kIdcProject, project);
    m_links.status.ShowCaption(MakeCaption(path));
    m_links.status.ShowNoProject(project.empty());
    // The caption names the instance: the endpoint moves with it.
    m_links.captionChanged(m_links.status.Caption());
    // The tray's tooltip names the caption.
    m_links.status.ShowDisplay();
    if (!project.empty()) m_links.connection.OpenProject(project);
    ApplyEnabling();
}

void CSettingsPage::AdoptLoadedSettings() {
    m_bPriorityChoice = m_Settings.m_bUseMessagePriority;
    if (!m_bPriorityOffered) m_Settings.m_bUseMessagePriority = false;
    m_links.publish();
    m_links.catalogue.SetValueField(m_Settings.m_strValueField);
}

void CSettingsPage::TakeReloadedSettings(CMorlecSettings loaded) {
    m_Settings = std::move(loaded);
    // The controls show what the file holds from now on.
    ForgetUnstored();
    AdoptLoadedSettings();
    PutBoundValues();
    IStationView& view = m_links.view;
    view.SetText(kIdcDefaultTarget, m_Settings.m_strDefaultTarget);
    view.SetCheck(kIdcSendAllMessages, m_Settings.m_bSendAllMessages);
    view.SetCheck(kIdcTerminateOnShutdown, m_Settings.m_bTerminateOnShutdown);
    view.SetCheck(kIdcExitTavrixOnClose, m_Settings.m_bExitTavrixOnClose);
    // The catalogue that goes with the project comes with the outcome, read on the worker.
    ApplyProjectPath(m_Settings.m_strProject);
}

// ---- The preselection's filters --------------------------------------------------------

PreselectFilters CSettingsPage::ReadFilters() {
    return CSettingsFilterStore(m_Settings).ReadFilters();
}

void CSettingsPage::WriteFilters(const std::string& filterNumber, const std::string& filterText) {
    // The filters have no control in the main window: the status line and the lamp's words
    // say that they are not stored.
    ReportSettingsWrite(m_Settings.WriteFilters(filterNumber, filterText), "Filters", {});
}

void CSettingsPage::WriteFilterClass(const std::string& filterClass) {
    ReportSettingsWrite(m_Settings.WriteFilterClass(filterClass), "FilterClass", {});
}

// ---- Window sizes ------------------------------------------------------------------------

std::optional<WindowSize> CSettingsPage::GetWindowSize(const std::string& window) const {
    return CWindowSizes(m_links.files, m_Settings.GetConfigFile(), m_Settings.TooLargeReports())
        .Read(window);
}

void CSettingsPage::KeepWindowSize(const std::string& window, const WindowSize& size) {
    const std::optional<WindowSize> kept = GetWindowSize(window);
    if (kept && kept->width == size.width && kept->height == size.height) return;
    CWindowSizes sizes(m_links.files, m_Settings.GetConfigFile(), m_Settings.TooLargeReports());
    const ConfigWriteResult written = sizes.Write(window, size);
    m_Settings.RecordConfigTime();
    if (!written) m_links.diagnostics.WriteDiagnostics("Morlec: " + written.error + "\n");
}

std::optional<WindowPos> CSettingsPage::GetWindowPos(const std::string& window) const {
    return CWindowSizes(m_links.files, m_Settings.GetConfigFile(), m_Settings.TooLargeReports())
        .ReadPos(window);
}

void CSettingsPage::KeepWindowPos(const std::string& window, const WindowPos& pos) {
    const std::optional<WindowPos> kept = GetWindowPos(window);
    if (kept && kept->x == pos.x && kept->y == pos.y) return;
    CWindowSizes sizes(m_links.files, m_Settings.GetConfigFile(), m_Settings.TooLargeReports());
    const ConfigWriteResult written = sizes.WritePos(window, pos);
    m_Settings.RecordConfigTime();
    if (!written) m_links.diagnostics.WriteDiagnostics("Morlec: " + written.error + "\n");
}
