#include "station/cataloguesteps.h"

#include <cstdint>
#include <string>

#include "lib/utils/utils.h"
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

// A count with the points between the groups of thousands: "1.300.000".
std::string GroupedCount(int count) {
    std::string digits = std::to_string(count);
    for (int at = static_cast<int>(digits.size()) - 3; at > (count < 0 ? 1 : 0); at -= 3) {
        digits.insert(static_cast<size_t>(at), 1, '.');
    }
    return digits;
}

// A size limit in words: whole mebibytes and kibibytes as "MB" and "KB", else bytes.
std::string SizeInWords(uint64_t bytes) {
    constexpr uint64_t kKiB = 1024;
    constexpr uint64_t kMiB = 1024 * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KB";
    return std::to_string(bytes) + " Bytes";
}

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
    if (!SaveCatalogue(project, kTextCatalogueTooLargeImport)) {
        // The file was left as it was: the catalogue it holds is taken back, as after an
        // import that found nothing.
        catalogue.LoadCatalogue(m_links.files, project);
        return false;
    }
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
    SaveCatalogue(project, kTextCatalogueTooLargeChoice);
}

void CCatalogueSteps::OnAssign() {
    WaitCursor wait(m_links.view);
    m_links.keeping.ReadTargets();
    CWinCCCatalogue& catalogue = m_links.catalogue;
    const CWinCCClassArray classes = catalogue.GetClassesCopy();
    CWinCCAlarmArray alarms = catalogue.GetAlarmsCopy();
    if (!m_links.view.RunAssignment(classes, alarms, m_links.keeping.Targets())) return;
    catalogue.SetAlarms(alarms);
    SaveCatalogue(m_links.settings.Settings().m_strProject, kTextCatalogueTooLargeChoice);
}

bool CCatalogueSteps::SaveCatalogue(const std::string& project, const char* after) {
    // A file that could not be written has its diagnostics line already, as before.
    if (m_links.link.WriteCatalogue(m_links.files, project) != CatalogueSave::kTooLarge) {
        return true;
    }
    const CWinCCCatalogue& catalogue = m_links.catalogue;
    m_links.view.ShowMessageBox(UtilsFormatText(kTextCatalogueTooLarge,
                                                GroupedCount(catalogue.GetAlarmCount()).c_str(),
                                                SizeInWords(catalogue.FileMaxSize()).c_str()) +
                                after);
    return false;
}
