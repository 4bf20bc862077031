#include "station/cataloguesteps.h"

#include <string>

#include "station/stationtexts.h"
#include "wincc/textblockmask.h"

namespace {

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    explicit WaitCursor(IStationView& view) : m_view(view) { m_view.SetWaitCursor(true); }
    ~WaitCursor() { m_view.SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    IStationView& m_view;
};

}  // namespace

void CCatalogueSteps::OnImport() {
    IStationView& view = m_links.view;
    WaitCursor wait(view);
    const std::string textBlock = view.GetText(kIdcTextBlock);
    const int targetBlock = view.GetSelection(kIdcTargetBlock);
    m_links.settings.WriteImportBlocks(textBlock, targetBlock);
    RunImport();
}

bool CCatalogueSteps::RunImport() {
    const CMorlecSettings& settings = m_links.settings.Settings();
    const std::string project = settings.m_strProject;
    const int targetBlock = settings.m_nTargetBlock;
    CWinCCCatalogue& catalogue = m_links.catalogue;
    m_links.connection.OpenProject(project);
    if (!m_links.link.GetClassList() ||
        !m_links.link.GetAlarmList(MakeTextBlockMask(settings.m_strTextBlock), targetBlock)) {
        m_links.view.ShowMessageBox(UtilsLoadText(kTextImportFailed));
        return false;
    }
    if (catalogue.IsCatalogueEmpty()) {
        m_links.view.ShowMessageBox(UtilsLoadText(kTextNothingImported));
        catalogue.LoadCatalogue(m_links.files, project);
        return true;
    }
    // Recipients taken from a text block are newer than those of the file.
    catalogue.MergeCatalogue(m_links.files, project, targetBlock == 0);
    m_links.link.SaveCatalogue(m_links.files, project);
    m_links.status.ShowNote(std::to_string(catalogue.GetAlarmCount()) + kNoteImported);
    return true;
}

void CCatalogueSteps::OnPreselect() {
    WaitCursor wait(m_links.view);
    const std::string project = m_links.settings.Settings().m_strProject;
    CWinCCCatalogue& catalogue = m_links.catalogue;
    m_links.connection.OpenProject(project);
    if (catalogue.IsCatalogueEmpty()) {
        // The import's outcome is not looked at: the dialog opens even on an empty list.
        OnImport();
    } else if (!m_links.link.GetClassList()) {
        m_links.view.ShowMessageBox(UtilsLoadText(kTextImportFailed));
        return;
    }
    catalogue.MergeCatalogue(m_links.files, project, true);
    // The dialog works on copies; states that change while it is open are kept by SetAlarms.
    const CWinCCClassArray classes = catalogue.GetClassesCopy();
    CWinCCAlarmArray alarms = catalogue.GetAlarmsCopy();
    // The dialog hands its filters back through the settings page, which writes them.
    const bool accepted = m_links.view.RunPreselection(classes, alarms, m_links.settings);
    // The mirroring must not take the dialog's own writes for a hand edit of the file.
    m_links.settings.RecordConfigTime();
    if (!accepted) return;
    catalogue.SetAlarms(alarms);
    m_links.link.SaveCatalogue(m_links.files, project);
}

void CCatalogueSteps::OnAssign() {
    WaitCursor wait(m_links.view);
    m_links.keeping.ReadTargets();
    CWinCCCatalogue& catalogue = m_links.catalogue;
    const CWinCCClassArray classes = catalogue.GetClassesCopy();
    CWinCCAlarmArray alarms = catalogue.GetAlarmsCopy();
    if (!m_links.view.RunAssignment(classes, alarms, m_links.keeping.Targets())) return;
    catalogue.SetAlarms(alarms);
    m_links.link.SaveCatalogue(m_links.files, m_links.settings.Settings().m_strProject);
}
