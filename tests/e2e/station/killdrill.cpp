/*
 * Drives the program from outside through an X server of its own and xdotool, and looks at the
 * temporaries and pages that result. Constructing the display starts Xvfb and points this
 * process's environment at it, so a program that is to inherit it must be started afterwards.
 * Input goes to a window found by process and title, from a separate xdotool process that the
 * caller waits for or kills. Destroying the display ends the server and puts the environment back.
 */
#include "tests/e2e/station/killdrill.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/morlec/plant.h"

namespace {

// The main window's size in dialog units; the window is drawn in proportion to it.
constexpr int kTemplateWidth = 332;
constexpr int kTemplateHeight = 401;
// An X server that is not up by then will not come.
constexpr std::chrono::seconds kServerDeadline{20};

// Keeps an unset variable apart from an empty one, so that RestoreEnv can unset it again instead
// of leaving it empty.
std::optional<std::string> GetEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

bool KillDrillLong() {
    const char* longRun = std::getenv("MORLEC_DRILL_LONG");
    if (longRun && std::string(longRun) != "0") return true;
    // GoogleTest's main passes words it does not know by, so the switch is read from the
    // process's own command line.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string word;
    // Whole words are compared, so an argument that merely contains the switch, such as
    // "--longer", does not count.
    while (std::getline(in, word, '\0')) {
        if (word == "--long") return true;
    }
    return false;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry would otherwise yield a candidate in the root folder, "/" plus the
        // name.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

DrillDisplay::DrillDisplay() {
    const std::string server = FindOnPath("Xvfb");
    m_xdotool = FindOnPath("xdotool");
    if (server.empty() || m_xdotool.empty()) {
        m_why =
            "the drill needs Xvfb and xdotool (Debian packages xvfb and xdotool) to press "
            "the window's keys from outside";
        return;
    }
    // Xvfb picks a free display itself and writes its number once it takes connections.
    ChildOptions options;
    options.stderrPath = "/dev/null";
    if (!m_server.Start(
            server,
            {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24"},
            options) ||
        !m_server.WaitForOutput("\n", kServerDeadline)) {
        m_why = "Xvfb did not start";
        return;
    }
    std::string number = m_server.Output();
    // The wait above guarantees the newline; erase would throw without it. Output "99\n" becomes
    // "99", and DISPLAY ":99".
    number.erase(number.find('\n'));
    // Both old values are saved before either variable is overwritten, for the destructor to
    // restore.
    m_previousDisplay = GetEnv("DISPLAY");
    m_previousPlatform = GetEnv("QT_QPA_PLATFORM");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

DrillDisplay::~DrillDisplay() {
    // Ended by a signal it handles, the server removes its lock file and socket.
    if (m_server.Running()) m_server.Terminate();
    // A constructor that gave up early saved nothing, and restoring those empty values would unset
    // variables it never changed.
    if (!Valid()) return;
    RestoreEnv("DISPLAY", m_previousDisplay);
    RestoreEnv("QT_QPA_PLATFORM", m_previousPlatform);
}

bool DrillDisplay::Tool(const std::vector<std::string>& args, std::string* output) {
    return RunProgram(m_xdotool, args, output) == 0;
}

// The title becomes part of an anchored regular expression, so characters special to one keep
// their meaning there. The first id found is taken; the result is empty if no window appears
// within the deadline.
std::string DrillDisplay::FindMainWindow(pid_t pid, const std::string& title,
                                         std::chrono::milliseconds deadline) {
    std::string window;
    PollUntil(
        [&] {
            std::string found;
            if (!Tool(
                    {"search", "--pid", std::to_string(pid), "--name", "^Morlec - " + title + "$"},
                    &found))
                return false;
            window = found.substr(0, found.find('\n'));
            return !window.empty();
        },
        deadline);
    return window;
}

bool DrillDisplay::Focus(const std::string& window) {
    // No window manager runs, so the window takes the input focus directly. It is raised
    // first, as another window of the program (the diagnostics window) may lie over it.
    return PollUntil(
        [&] {
            // The focus is read back and compared, and all three steps are repeated until it
            // matches, since a request to a window that is not ready yet may have no effect.
            std::string focused;
            return Tool({"windowraise", window}) && Tool({"windowfocus", window}) &&
                   Tool({"getwindowfocus"}, &focused) &&
                   focused.substr(0, focused.find('\n')) == window;
        },
        kTestDeadline);
}

// Returns once xdotool is started, not when the keys are sent, so that a test can kill the program
// in the middle of a burst. The sender belongs to the caller.
bool DrillDisplay::StartKeys(ChildProcess& sender, const std::string& keys, int repeat,
                             int delayMs) {
    return sender.Start(m_xdotool, {"key", "--repeat", std::to_string(repeat), "--delay",
                                    std::to_string(delayMs), keys});
}

// x and y are in dialog units of the template and are scaled to the window's present size. In a
// window 664 pixels wide, x = 100 becomes 100 * 664 / 332 = 200. Multiplying first keeps the
// integer division from dropping the scale's fraction.
bool DrillDisplay::StartClicks(ChildProcess& sender, const std::string& window, int x, int y,
                               int repeat, int delayMs) {
    std::string geometry;
    if (!Focus(window) || !Tool({"getwindowgeometry", "--shell", window}, &geometry)) return false;
    auto value = [&](const std::string& key) {
        const size_t at = geometry.find(key + "=");
        // A missing key reads as 0, which the size check below turns into a failure.
        return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + key.size() + 1);
    };
    const int width = value("WIDTH");
    const int height = value("HEIGHT");
    if (width <= 0 || height <= 0) return false;
    return sender.Start(
        m_xdotool, {"mousemove", "--window", window, std::to_string(x * width / kTemplateWidth),
                    std::to_string(y * height / kTemplateHeight), "click", "--repeat",
                    std::to_string(repeat), "--delay", std::to_string(delayMs), "1"});
}

// A sender killed between press and release leaves its key or button held down in the X server,
// which would distort the next round's input.
bool DrillDisplay::ReleaseInput() {
    return Tool({"keyup", "alt", "w", "d"}) && Tool({"mouseup", "1"});
}

std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
    }
    return names;
}

bool HasTemporaryOf(const std::string& folder, const std::string& target, pid_t pid) {
    // The dot after the process id ends the number: "morlec.cfg.471." does not match a temporary
    // of process 4711.
    const std::string prefix = target + "." + std::to_string(pid) + ".";
    for (const std::string& name : Temporaries(folder)) {
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

bool PagesAgain(Plant& plant, std::chrono::milliseconds deadline) {
    const auto paged = [&] {
        // The journal keeps earlier pages of the same alarm, so only a count above this one proves
        // a new page.
        const size_t before = CountOf(plant.TavrixJournal(), CallEnd(":1001"));
        const bool arrived =
            plant.WinCC({"raise", "1001"}) &&
            PollUntil([&] { return CountOf(plant.TavrixJournal(), CallEnd(":1001")) > before; },
                      std::chrono::milliseconds(1500));
        // The clear comes first in the condition, so it is sent even when no page arrived, and the
        // next attempt can raise the alarm afresh.
        return plant.WinCC({"clear", "1001"}) && arrived;
    };
    return PollUntil(paged, deadline);
}
