#pragma once

// The settings page: the settings record and what the window's settings controls do with
// it. It reads and writes the configuration file, keeps the record and ServerName, puts the
// bound values into the controls and takes them back, applies a project path, and hands
// every change to the alarm path through the publish call (the station's one door, which
// swaps in a new snapshot). It is also the preselection's filter store.
//
// Thread: the window thread only; no lock. The record and ServerName belong to this thread;
// the alarm path reads only the published snapshot.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/windowsizes.h"
#include "lib/utils/utils.h"
#include "station/diagnosticslines.h"
#include "station/pagerstatus.h"
#include "station/preselectfilters.h"
#include "station/stationview.h"
#include "wincc/wincccatalogue.h"
#include "wincc/winccconnection.h"

class CSettingsPage : public IPreselectFilterStore {
public:
    struct Links {
        IStationView& view;
        CDiagnosticsLines& diagnostics;
        CPagerStatus& status;
        CWinCCConnection& connection;
        CWinCCCatalogue& catalogue;
        // The files of the configuration and the catalogues.
        IFsBackend& files;
        // The station's memory of the files reported as too large to read.
        std::shared_ptr<CTooLargeReports> tooLarge;
        // Publishes the record, ServerName and the station's state as the alarm path's
        // snapshot.
        std::function<void()> publish;
        // The project applied names the window: the caption, before the display is shown.
        std::function<void(const std::string& caption)> captionChanged;
    };
    // Every part must outlive the page; nothing is read or called yet.
    explicit CSettingsPage(Links links)
        : m_links(std::move(links)), m_Settings(m_links.files, m_links.tooLarge) {}

    CSettingsPage(const CSettingsPage&) = delete;
    CSettingsPage& operator=(const CSettingsPage&) = delete;

    const CMorlecSettings& Settings() const { return m_Settings; }
    const std::string& ServerName() const { return m_strServerName; }

    // The opening: the redundancy file, the value field of the string table, then every
    // setting, "ValueField" handed to the catalogue.
    void Load();
    // The check boxes 1001, 1005 and 1007 and the text block controls from the record.
    void ShowOptions();

    // ---- The controls' change handlers -----------------------------------------------------

    void OnHandlingChanged();
    void OnPrefixChanged(int id);
    void OnDefaultTargetEdited();
    // items: combo 1027's items in the order shown.
    void OnDefaultTargetSelected(const CStringArray& items);
    void OnSendAllClicked();
    void OnTerminateClicked();
    void OnExitTavrixClicked();
    void OnDiagnoseClicked();
    // The file dialog of button 1024; the chosen path, or nothing when cancelled.
    std::optional<std::string> ChooseProject();
    // Button 1042: the path of the project the runtime runs, taken as the runtime names it;
    // nothing when none runs, which the operator is told.
    std::optional<std::string> TakeOverRuntimeProject();

    // Applies a project path: stores it, derives ServerName, caption, the project's
    // message configuration, the enabling of 1019 and 1031 and the catalogue file.
    void SetProject(const std::string& path);
    // SetProject up to the catalogue, which the caller brings.
    void ApplyProjectPath(const std::string& path);
    // Takes over from the link whether the project offers message priorities: without them
    // "UseMessagePriority" is cleared in memory and 1010 cleared and disabled; with them
    // 1010 is enabled and shows the choice the file holds.
    void ApplyMsgPriority();
    // The bound controls from the record.
    void PutBoundValues();
    // What a reload of all settings does, the files already read: the record replaced, the
    // controls and the project path applied again (the catalogue comes with the caller).
    void TakeReloadedSettings(CMorlecSettings loaded);

    // ---- Writes for the other jobs -----------------------------------------------------------

    // A settings write that failed leaves the file as it was; the diagnostics say so, and the
    // window marks the setting (its controls, the status line with the reason, the lamp's
    // words) until a write of the same setting succeeds.
    void ReportSettingsWrite(const ConfigWriteResult& written, const std::string& setting,
                             std::vector<int> controls);
    // Stores the import's text and recipient blocks.
    void WriteImportBlocks(const std::string& textBlock, int targetBlock);
    // The program wrote the configuration file itself (a dialog's filters, a window size):
    // the mirroring must not take that for a hand edit.
    void RecordConfigTime();

    // The size the operator last left a resizable window at ("Preselect", "Assign").
    std::optional<WindowSize> GetWindowSize(const std::string& window) const;
    // Keeps it in the configuration file's own section; a failed write is said in the
    // diagnostics, and the mirroring does not take the write for a hand edit.
    void KeepWindowSize(const std::string& window, const WindowSize& size);
    // The place the operator last left a window at ("Main", "Preselect", "Assign",
    // "Diagnostics"), kept the same way.
    std::optional<WindowPos> GetWindowPos(const std::string& window) const;
    void KeepWindowPos(const std::string& window, const WindowPos& pos);

    // The preselection's filters, written through the record.
    PreselectFilters ReadFilters() override;
    void WriteFilters(const std::string& filterNumber, const std::string& filterText) override;
    void WriteFilterClass(const std::string& filterClass) override;

private:
    // The bound controls: all values taken from the controls at once.
    void TakeBoundValues();
    // Enables 1019 and 1031 by the open message configuration and "SendAllMessages".
    void ApplyEnabling();
    // LoadSettings after the record was read from the file.
    void AdoptLoadedSettings();
    // The marks of the settings not stored, shown by the window and the status.
    void ShowUnstored();
    // Every setting shown is the file's again.
    void ForgetUnstored();

    Links m_links;
    CMorlecSettings m_Settings;
    std::string m_strServerName;
    // Whether the project offered message priorities when ApplyMsgPriority last ran, and the
    // "UseMessagePriority" the file holds, which memory keeps only while they are offered.
    bool m_bPriorityOffered = false;
    bool m_bPriorityChoice = true;
    // The settings whose last write was refused, with their controls, and that refusal's
    // reason; a setting leaves when a write of it succeeds.
    std::map<std::string, std::vector<int>> m_unstored;
    std::string m_strUnstoredReason;
};
