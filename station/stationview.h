#pragma once

// The main window as the station sees it: a small set of calls that the Qt window
// implements and the tests fake. The station decides what is shown, written, enabled and
// when; the window only draws and forwards its controls' events to the station.
//
// Texts are 8-bit Latin-1; the window converts them at its own boundary. Controls are
// named by their ids in dialog template 102 (the constants below). Every call is made on
// the window thread, except Post, which any thread may call.
//
// Setting a control from the station (text, check state, selection, items) never calls
// back into the station's change handlers: only the operator's own changes are events.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "station/preselectfilters.h"
#include "wincc/winccalarmarray.h"
#include "wincc/winccclass.h"

// ---- Controls of template 102 ----------------------------------------------------------

inline constexpr int kIdcDiagnose = 1000;             // check box "&Diagnose"
inline constexpr int kIdcSendAllMessages = 1001;      // check box
inline constexpr int kIdcStatus = 1002;               // read-only edit, status text
inline constexpr int kIdcProject = 1004;              // read-only edit, project path
inline constexpr int kIdcTerminateOnShutdown = 1005;  // check box
inline constexpr int kIdcExitTavrixOnClose = 1007;    // check box
inline constexpr int kIdcSignTavrixToCC = 1009;       // check box
inline constexpr int kIdcUseMessagePriority = 1010;   // check box
inline constexpr int kIdcTxtComming = 1011;           // edit
inline constexpr int kIdcTxtGoing = 1013;             // edit
inline constexpr int kIdcTxtSigned = 1016;            // edit
inline constexpr int kIdcHandleGoing = 1017;          // drop-down list
inline constexpr int kIdcHandleSigning = 1018;        // drop-down list
inline constexpr int kIdcPreselect = 1019;            // button
inline constexpr int kIdcAssign = 1020;               // button
inline constexpr int kIdcLamp = 1022;                 // picture, the status lamp
inline constexpr int kIdcOnCloseAction = 1023;        // drop-down list
inline constexpr int kIdcChooseProject = 1024;        // button "..."
inline constexpr int kIdcConnection = 1025;           // group box, the connection line
inline constexpr int kIdcDefaultTarget = 1027;        // editable combo box
inline constexpr int kIdcImport = 1031;               // button
inline constexpr int kIdcTextBlock = 1033;            // editable combo box
inline constexpr int kIdcTargetBlock = 1034;          // drop-down list
inline constexpr int kIdcDiagnosticsWindow = 1041;    // button
inline constexpr int kIdcTakeOverProject = 1042;      // button, the runtime's project

// ---- Bitmaps of the status lamp ----------------------------------------------------------

inline constexpr int kBmpLampActive = 134;        // green triangle: connected, station active
inline constexpr int kBmpLampDisconnected = 135;  // red square: not connected (template's)
inline constexpr int kBmpLampInactive = 136;      // dark blue double bar: connected, inactive
inline constexpr int kBmpLampPagerAway = 137;     // amber: Tavrix unreachable or pages waiting

// ---- System commands -------------------------------------------------------------------

inline constexpr uint32_t kSysCmdAbout = 0x10;    // "&Info über Morlec..."
inline constexpr uint32_t kSysCmdEnd = 0x20;      // "&Morlec beenden"
inline constexpr uint32_t kSysCmdClose = 0xF060;  // the title bar's close button, Alt+F4

class IStationView {
public:
    virtual ~IStationView() = default;

    // Edits, combo boxes (their edit text) and group boxes (their caption).
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string GetText(int id) const = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    virtual bool GetCheck(int id) const = 0;
    // Item index of a combo box; -1 selects nothing (an index beyond the items too).
    virtual void SetSelection(int id, int index) = 0;
    virtual int GetSelection(int id) const = 0;  // -1: nothing selected
    virtual void EnableControl(int id, bool enabled) = 0;
    // Replaces a combo box's items; they are shown in the given order.
    virtual void SetItems(int id, const std::vector<std::string>& items) = 0;
    // Why a combo box offers no items, said where its list would open; empty while it has
    // some. A window that cannot say it ignores it.
    virtual void SetListNote(int /*id*/, const std::string& /*note*/) {}
    // Shows bitmap 134, 135 or 136 in the status lamp 1022.
    virtual void ShowLamp(int bitmap) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The tray icon shows the lamp's bitmap (134, 135, 136 or 137) and tip as its tooltip.
    // A window without a tray ignores it.
    virtual void ShowTrayState(int /*bitmap*/, const std::string& /*tip*/) {}

    // Marks the controls whose value the configuration file does not hold, because its write
    // was refused for reason (data, shown as it is); every other control loses its mark. An
    // empty list: every value shown is stored.
    virtual void MarkUnstored(const std::vector<int>& /*ids*/, const std::string& /*reason*/) {}
    // The status line 1002: text is the program's own, detail (when not empty) data shown as
    // it is after it, separated by ": ".
    virtual void SetStatusLine(const std::string& text, const std::string& detail) {
        SetText(kIdcStatus, detail.empty() ? text : text + ": " + detail);
    }

    // A modal message box with an OK button only.
    virtual void ShowMessageBox(const std::string& text) = 0;
    // A file-open dialog for an existing file; filter as string 107 writes it ("text|
    // patterns|...||"). The chosen full path, or nothing when the operator cancelled.
    virtual std::optional<std::string> ChooseProjectFile(const std::string& filter,
                                                         const std::string& defaultExtension) = 0;
    // The two selection dialogs, modal. They change the records of `alarms` in place and
    // return true for OK; on cancel `alarms` is left as it was handed in. The preselection
    // reads its filters from `filters` and hands every change back to it.
    virtual bool RunPreselection(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                                 IPreselectFilterStore& filters) = 0;
    virtual bool RunAssignment(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                               const std::vector<std::string>& targets) = 0;
    // The wait cursor; calls nest, each "on" ended by one "off". While a modal call above
    // is open, its window shows the normal cursor.
    virtual void SetWaitCursor(bool on) = 0;

    // Runs call on the window thread later, from the window's loop. Any thread may post; a
    // call that has not run when the window goes is dropped.
    virtual void Post(std::function<void()> call) = 0;
    // Starts the single-shot supervision timer; when it fires, the window calls
    // OnTimer() of the station. A timer already running is replaced.
    virtual void StartTimer(uint32_t milliseconds) = 0;

    virtual void HideWindow() = 0;
    virtual void MinimizeWindow() = 0;
    // Ends the window's loop; the program then closes the station and ends.
    virtual void EndProgram() = 0;
};
