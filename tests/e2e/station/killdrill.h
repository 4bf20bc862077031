#pragma once

// What the file drills need beyond the plant: a display of their own on which the program's
// window takes key presses and clicks from outside (the offscreen platform takes none), so
// that a drill can make the program write its settings and save its catalogue whenever it
// likes; a look at the temporary files of the atomic writer; and the drills' size.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/childprocess.h"
#include "tests/support/pollutil.h"

// "Mit &WinCC auch Morlec beenden": each press of its key writes the configuration file, and
// the setting does not change what is paged.
inline constexpr const char* kToggleSettingKey = "alt+w";
// The middle of the button "&Meldungsliste aktualisieren..." in the main window's dialog
// units: each click imports the running project's messages and saves the catalogue.
inline constexpr int kImportButtonX = 102;
inline constexpr int kImportButtonY = 63;

// True when the drill runs at full size: `--long` on its command line, or the environment
// variable MORLEC_DRILL_LONG set to anything but "0".
bool KillDrillLong();

// The path of a program found on PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

// An X server (Xvfb) on a free display, the display of the programs this process starts
// while the object lives: DISPLAY names it and QT_QPA_PLATFORM is "xcb". Both come back to
// their previous values at the end; only the test's main thread may make or end one.
class DrillDisplay {
public:
    DrillDisplay();
    ~DrillDisplay();
    DrillDisplay(const DrillDisplay&) = delete;
    DrillDisplay& operator=(const DrillDisplay&) = delete;

    bool Valid() const { return m_why.empty(); }
    // Why there is no display, for a skipped test.
    const std::string& Why() const { return m_why; }

    // The main window of the process, captioned "Morlec - <project title>" (the diagnostics
    // window is "Morlec - Diagnose"): its X window id, empty when it has not shown by the
    // deadline.
    std::string FindMainWindow(pid_t pid, const std::string& title,
                               std::chrono::milliseconds deadline = kTestDeadline);
    // Gives the window the keyboard; true when it has it.
    bool Focus(const std::string& window);
    // Key presses ("alt+w") to the focused window, `repeat` times `delayMs` apart, from a
    // process of their own that the caller ends (or waits for).
    bool StartKeys(ChildProcess& sender, const std::string& keys, int repeat, int delayMs);
    // Clicks at a place of the main window given in its template's dialog units (the window
    // is 332 by 401 of them), `repeat` times `delayMs` apart, from a process of its own.
    bool StartClicks(ChildProcess& sender, const std::string& window, int x, int y, int repeat,
                     int delayMs);

    // Releases the keys and the mouse button a sender killed mid-press may have left held
    // down, which the server would otherwise combine with the next press.
    bool ReleaseInput();

private:
    bool Tool(const std::vector<std::string>& args, std::string* output = nullptr);

    std::string m_why;
    std::string m_xdotool;
    std::optional<std::string> m_previousDisplay;
    std::optional<std::string> m_previousPlatform;
    ChildProcess m_server;
};

class Plant;

// Raises the plant's message 1001 and clears it again until a page for it arrives, within
// the deadline: the proof that a station that has just started connects and forwards. A
// station pages only once it has read its redundancy state, a tick after it connected, and
// nothing reports that moment (the probe of Plant::WaitActive needs the probe message in the
// catalogue, which an import takes out).
bool PagesAgain(Plant& plant, std::chrono::milliseconds deadline = std::chrono::seconds(40));

// The atomic writer's temporaries in the folder ("<target>.<pid>.<n>.tmp"), by name.
std::vector<std::string> Temporaries(const std::string& folder);
// True while the process `pid` has a temporary of the target file in the folder open.
bool HasTemporaryOf(const std::string& folder, const std::string& target, pid_t pid);
