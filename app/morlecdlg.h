#pragma once

// The main window: dialog template 102 drawn with Qt widgets. It draws the controls and
// forwards the operator's changes to the station, which decides everything else; for the
// station it is the view. Each control carries its template id as its object name.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/filedialog.h"
#include "app/windowplaces.h"
#include "station/morlecstation.h"
#include "station/stationcontext.h"
#include "station/stationview.h"

class CPageLogWnd;
class QEventLoop;

class CMorlecDlg : public QDialog, public IStationView {
    Q_OBJECT

public:
    // debug is the option "DEBUG": the station starts with diagnostics on. The context's
    // pieces must outlive the window.
    CMorlecDlg(const StationContext& context, bool debug, QWidget* parent = nullptr);
    ~CMorlecDlg() override;

    // The object names of the window's commands and of the modal windows it opens itself, by
    // which tests and accessibility tools find them.
    static constexpr const char* kNameCommands = "commands";
    static constexpr const char* kNameCommandAbout = "about";
    static constexpr const char* kNameCommandEnd = "end";
    static constexpr const char* kNameCommandStartAtLogin = "startAtLogin";
    static constexpr const char* kNameCommandTestPage = "testPage";
    static constexpr const char* kNameMessageBox = "messageBox";
    static constexpr const char* kNameProjectFileDialog = "projectFileDialog";
    static constexpr const char* kNameProjectPathMessageBox = "projectPathMessageBox";
    static constexpr const char* kNameTrayMenu = "trayMenu";
    static constexpr const char* kNameCommandShow = "show";
    static constexpr const char* kNameCommandPageLog = "pageLog";
    // The status line's link to the page log, while it names messages not forwarded.
    static constexpr const char* kNamePageLogLink = "pageLogLink";
    // The scrolling page the controls stand on.
    static constexpr const char* kNamePage = "page";

    CMorlecStation& Station() { return *m_station; }
    // The door through which the window asks for the project file; tests set its answer.
    CFileDialog& FileDialog() { return m_fileDialog; }

    // The window's opening: the station reads the settings, fills the controls and starts
    // its work. The window is not shown by it.
    void Open();
    // Runs the window's loop until EndProgram; returns at once when the end was asked before.
    void RunLoop();
    bool IsEnded() const { return m_bEnded; }
    // Another start of the program asks for this window: shown, restored and activated.
    void ShowFromOtherStart();

    // The window's commands "&Info über Morlec..." and "&Morlec beenden", offered by the
    // window's context menu and by the tray icon.
    QMenu* CommandMenu() { return &m_commands; }
    // The tray icon, where the desktop has a tray; nullptr else.
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    // What the tray icon shows, or would show where there is a tray: the lamp's bitmap,
    // its picture and the tooltip.
    int TrayBitmap() const { return m_nTrayBitmap; }
    QIcon TrayPicture() const;
    const QString& TrayToolTip() const { return m_strTrayTip; }
    // The tray icon's menu: "Morlec &anzeigen", then the window's commands.
    QMenu* TrayMenu() { return &m_trayMenu; }
    QWidget* Control(int id) const;
    // "Rufprotokoll...": opens the page log window, or raises the one open; it is open until
    // closed. nullptr while none is open.
    void OpenPageLog();
    CPageLogWnd* PageLogWindow() const;

    // ---- IStationView ----------------------------------------------------------------------
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void SetCheck(int id, bool checked) override;
    bool GetCheck(int id) const override;
    void SetSelection(int id, int index) override;
    int GetSelection(int id) const override;
    void EnableControl(int id, bool enabled) override;
    void SetItems(int id, const std::vector<std::string>& items) override;
    void SetListNote(int id, const std::string& note) override;
    void ShowLamp(int bitmap) override;
    void SetCaption(const std::string& caption) override;
    void ShowTrayState(int bitmap, const std::string& tip) override;
    void MarkUnstored(const std::vector<int>& ids, const std::string& reason) override;
    void SetStatusLine(const std::string& text, const std::string& detail) override;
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

    // Enter and Escape never end the window.
    void accept() override {}
    void reject() override {}
    void done(int) override {}
    void setVisible(bool visible) override;

signals:
    // The window's loop has been asked to end.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void CreateCommands();
    // "Testruf senden...": the test page dialog over the station's list and sender.
    void RunTestPage();
    void CreateTrayIcon();
    void Forward(QWidget* control, int id);
    // Runs a selection dialog at its kept size and place; true for OK.
    bool RunRemembered(QDialog& dialog, const char* name);
    // Keeps the window's place while it is shown.
    void KeepPlace();

    std::map<int, QWidget*> m_controls;
    // The controls marked as holding a value the configuration file does not hold.
    std::vector<int> m_unstored;
    QWidget* m_page = nullptr;
    QMenu m_commands;
    QMenu m_trayMenu;
    bool m_bToldHidden = false;
    int m_nTrayBitmap = kBmpLampDisconnected;
    QString m_strTrayTip;
    QPointer<QSystemTrayIcon> m_tray;
    QTimer m_timer;
    QEventLoop* m_loop = nullptr;
    bool m_bEnded = false;
    int m_waitDepth = 0;
    CFileDialog m_fileDialog;
    // The windows' sizes and places, kept through the station.
    std::unique_ptr<CWindowPlaces> m_places;
    QPointer<CPageLogWnd> m_pageLog;
    // Last member: the station goes first, while every control still exists.
    std::unique_ptr<CMorlecStation> m_station;
};
