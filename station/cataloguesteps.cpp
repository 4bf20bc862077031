// The catalogue steps of the window: the import, the preselection and the assignment, each
// with the link's catalogue and the catalogue file.

#include <string>

#include "pager/targetlist.h"
#include "station/morlecstation.h"
#include "station/stationtexts.h"
#include "wincc/textblockmask.h"

namespace {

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

void CMorlecStation::OnImport() {
    SettleMirroring();
    WaitCursor wait(m_view);
    const std::string textBlock = m_view.GetText(kIdcTextBlock);
    const int targetBlock = m_view.GetSelection(kIdcTargetBlock);
    ReportSettingsWrite(m_Settings.WriteImportBlocks(textBlock, targetBlock));
    RunImport();
}

bool CMorlecStation::RunImport() {
    const std::string project = m_Settings.m_strProject;
    const int targetBlock = m_Settings.m_nTargetBlock;
    CWinCCCatalogue& catalogue = m_Link.Catalogue();
    m_Link.Connection().OpenProject(project);
    if (!m_Link.GetClassList() ||
        !m_Link.GetAlarmList(MakeTextBlockMask(m_Settings.m_strTextBlock), targetBlock)) {
        m_view.ShowMessageBox(UtilsLoadText(kTextImportFailed));
        return false;
    }
    if (catalogue.IsCatalogueEmpty()) {
        m_view.ShowMessageBox(UtilsLoadText(kTextNothingImported));
        catalogue.LoadCatalogue(m_context.files, project);
        return true;
    }
    // Recipients taken from a text block are newer than those of the file.
    catalogue.MergeCatalogue(m_context.files, project, targetBlock == 0);
    m_Link.SaveCatalogue(m_context.files, project);
    ShowNote(std::to_string(catalogue.GetAlarmCount()) + kNoteImported);
    return true;
}

void CMorlecStation::OnPreselect() {
    SettleMirroring();
    WaitCursor wait(m_view);
    const std::string project = m_Settings.m_strProject;
    CWinCCCatalogue& catalogue = m_Link.Catalogue();
    m_Link.Connection().OpenProject(project);
    if (catalogue.IsCatalogueEmpty()) {
        // The import's outcome is not looked at: the dialog opens even on an empty list.
        OnImport();
    } else if (!m_Link.GetClassList()) {
        m_view.ShowMessageBox(UtilsLoadText(kTextImportFailed));
        return;
    }
    catalogue.MergeCatalogue(m_context.files, project, true);
    // The dialog works on copies; states that change while it is open are kept by SetAlarms.
    const CWinCCClassArray classes = catalogue.GetClassesCopy();
    CWinCCAlarmArray alarms = catalogue.GetAlarmsCopy();
    // The dialog hands its filters back through this station, which writes them.
    const bool accepted = m_view.RunPreselection(classes, alarms, *this);
    // The mirroring must not take the dialog's own writes for a hand edit of the file.
    m_Settings.RecordConfigTime();
    if (!accepted) return;
    catalogue.SetAlarms(alarms);
    m_Link.SaveCatalogue(m_context.files, project);
}

void CMorlecStation::OnAssign() {
    SettleMirroring();
    WaitCursor wait(m_view);
    UpdateTargetList(m_PagerLinks, m_arrTargets);
    RefillTargets();
    CWinCCCatalogue& catalogue = m_Link.Catalogue();
    const CWinCCClassArray classes = catalogue.GetClassesCopy();
    CWinCCAlarmArray alarms = catalogue.GetAlarmsCopy();
    if (!m_view.RunAssignment(classes, alarms, m_arrTargets)) return;
    catalogue.SetAlarms(alarms);
    m_Link.SaveCatalogue(m_context.files, m_Settings.m_strProject);
}
