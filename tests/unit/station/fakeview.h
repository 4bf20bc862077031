#pragma once

// The main window as a recording fake: it keeps each control's state as template 102 starts
// it (combo items, the disabled buttons 1019 and 1031, lamp 135), records every call in
// order, lets the test act as the operator, and answers the modal calls from the test's
// scripts. The timer only records its delay; the test calls OnTimer itself. Posted calls
// wait until the test runs them.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "station/stationview.h"

class FakeView : public IStationView {
public:
    FakeView();

    // ---- IStationView ----------------------------------------------------------------------
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void SetCheck(int id, bool checked) override;
    bool GetCheck(int id) const override;
    void SetSelection(int id, int index) override;
    int GetSelection(int id) const override;
    void EnableControl(int id, bool enabled) override;
    void SetItems(int id, const std::vector<std::string>& items) override;
    // Kept, not logged: the note follows every refill of the list.
    void SetListNote(int id, const std::string& note) override;
    void ShowLamp(int bitmap) override;
    void SetCaption(const std::string& caption) override;
    // Kept, not logged: the tray follows every lamp and status change.
    void ShowTrayState(int bitmap, const std::string& tip) override;
    // Kept, not logged: the marks follow every settings write.
    void MarkUnstored(const std::vector<int>& ids, const std::string& reason) override;
    void ShowMessageBox(const std::string& text) override;
    std::optional<std::string> ChooseProjectFile(const std::string& filter,
                                                 const std::string& defaultExtension) override;
    bool RunPreselection(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                         IPreselectFilterStore& filters) override;
    bool RunAssignment(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                       const std::vector<std::string>& targets) override;
    void SetWaitCursor(bool on) override;
    void Post(std::function<void()> call) override;
    void StartTimer(uint32_t milliseconds) override;
    void HideWindow() override;
    void MinimizeWindow() override;
    void EndProgram() override;

    // ---- What the window shows --------------------------------------------------------------
    std::string Text(int id) const { return GetText(id); }
    bool Checked(int id) const { return GetCheck(id); }
    int Selection(int id) const { return GetSelection(id); }
    bool Enabled(int id) const;
    std::vector<std::string> Items(int id) const;
    // Why a combo box offers no items, as last said; empty while it has some.
    std::string ListNote(int id) const;
    int Lamp() const;
    // The tray's bitmap and tooltip as last shown; 0 and empty before the first.
    int TrayBitmap() const;
    std::string TrayTip() const;
    // The controls marked as not stored, and the reason they were marked with.
    std::vector<int> Unstored() const;
    std::string UnstoredReason() const;
    std::string Caption() const;
    std::vector<std::string> MessageBoxes() const;
    std::vector<uint32_t> Timers() const;
    int WaitDepth() const;
    // "hide", "minimise" and "end", in the order asked for.
    std::vector<std::string> WindowActions() const;
    // Every call, in order, as "<call> <id> <value>" lines.
    std::vector<std::string> Log() const;
    std::vector<std::string> TakeLog();
    size_t PostedCount() const;
    // Runs the calls posted so far, in order, on the calling thread.
    void RunPosted();

    // ---- The operator's side ----------------------------------------------------------------
    // Changes a control as a person would; the test then forwards the event to the station.
    void Type(int id, const std::string& text);
    void Tick(int id, bool checked);
    void Select(int id, int index);

    // Answers of the modal calls.
    std::optional<std::string> chosenFile;
    std::function<bool(const CWinCCClassArray&, CWinCCAlarmArray&)> preselection;
    // The filter door the running preselection was handed; null outside of it.
    IPreselectFilterStore* preselectionFilters = nullptr;
    std::function<bool(const CWinCCClassArray&, CWinCCAlarmArray&, const std::vector<std::string>&)>
        assignment;

private:
    void Record(const std::string& entry);

    mutable std::mutex m_mutex;
    std::map<int, std::string> m_texts;
    std::map<int, bool> m_checks;
    std::map<int, int> m_selections;
    std::map<int, bool> m_enabled;
    std::map<int, std::vector<std::string>> m_items;
    std::map<int, std::string> m_listNotes;
    int m_lamp = kBmpLampDisconnected;
    int m_trayBitmap = 0;
    std::string m_trayTip;
    std::vector<int> m_unstored;
    std::string m_unstoredReason;
    std::string m_caption = "Morlec";
    std::vector<std::string> m_messageBoxes;
    std::vector<uint32_t> m_timers;
    int m_waitDepth = 0;
    std::vector<std::string> m_windowActions;
    std::vector<std::string> m_log;
    std::vector<std::function<void()>> m_posted;
};
