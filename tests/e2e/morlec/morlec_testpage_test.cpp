// A test page with the real programs: morlec as a process with a real window, on an X display
// of its own (Xvfb) with a window manager (openbox), between wincc-sim, tavrix-sim and vesk.
// The operator's keys come through the X server (xdotool): the window's menu, "Testruf
// senden...", a recipient, "Senden". The page reaches tavrix-sim with a test page's call id;
// the recipient acknowledges it through tavrix-sim's control command; the acknowledgement is
// in the station's page log as the test's, and wincc-sim is asked to acknowledge nothing.
// Without these programs the test is skipped and says which are missing.

#include <stdlib.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/posixfs.h"
#include "store/pagelog.h"
#include "store/stationstore.h"
#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/support/childprocess.h"
#include "tests/support/pollutil.h"

namespace {

using namespace std::chrono_literals;

// The path of a program of the system, empty when PATH has none.
std::string SystemProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The display and its window manager, for every test of the suite.
struct Display {
    ChildProcess server;
    ChildProcess manager;
    std::string why;  // empty once both serve
};

Display* g_display = nullptr;

// Runs a system program to its end within the deadline; its output, or nothing on a failure.
bool RunTool(const std::string& tool, const std::vector<std::string>& args,
             std::string* output = nullptr, std::chrono::milliseconds deadline = kTestDeadline) {
    ChildProcess process;
    ChildOptions quiet;
    quiet.stderrPath = "/dev/null";
    if (!process.Start(SystemProgram(tool), args, quiet)) return false;
    const int status = process.Wait(deadline);
    if (output) *output = process.Output();
    return status == 0;
}

void StartDisplay(Display& display) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
        if (SystemProgram(tool).empty()) {
            display.why += std::string(display.why.empty() ? "" : ", ") + tool;
        }
    }
    if (!display.why.empty()) {
        display.why = "the test page's end-to-end test needs " + display.why +
                      " (Debian packages xvfb, openbox, xdotool, x11-utils)";
        return;
    }
    ChildOptions quiet;
    quiet.stderrPath = "/dev/null";
    if (!display.server.Start(
            SystemProgram("Xvfb"),
            {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1000x24"},
            quiet) ||
        !display.server.WaitForOutput("\n")) {
        display.why = "Xvfb did not start";
        return;
    }
    std::string number = display.server.Output();
    number.erase(number.find('\n'));
    setenv("DISPLAY", (":" + number).c_str(), 1);
    if (!display.manager.Start(SystemProgram("openbox"), {"--sm-disable"}, quiet)) {
        display.why = "openbox did not start";
        return;
    }
    // The window manager serves once the root window names its check window.
    const bool managed = PollUntil(
        [] {
            std::string output;
            return RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &output) &&
                   output.find("window id") != std::string::npos;
        },
        kTestDeadline, 50ms);
    if (!managed) display.why = "openbox did not take over the display";
}

// The id of the first window whose name is exactly name, once it is mapped; empty at the
// deadline.
std::string FindWindow(const std::string& name) {
    std::string found;
    PollUntil(
        [&] {
            std::string output;
            if (!RunTool("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"},
                         &output)) {
                return false;
            }
            found = output.substr(0, output.find('\n'));
            return !found.empty();
        },
        kTestDeadline, 50ms);
    return found;
}

// Keys through the X server to the window, activated first.
bool Keys(const std::string& window, const std::vector<std::string>& keys) {
    if (!RunTool("xdotool", {"windowactivate", "--sync", window})) return false;
    // Not with --window: xdotool then sends them by XSendEvent, which Qt ignores; without it
    // they go to the focused window, the one just activated, as a keyboard's do.
    std::vector<std::string> args{"key", "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    return RunTool("xdotool", args);
}

// The client call id of a send2 line of tavrix-sim's journal.
std::string CallIdOf(const std::string& line) {
    const std::string source = "\"Morlec\",\"";
    const size_t begin = line.find(source);
    if (begin == std::string::npos) return {};
    const size_t start = begin + source.size();
    return line.substr(start, line.find('"', start) - start);
}

class MorlecTestPageTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        g_display = new Display;
        StartDisplay(*g_display);
    }
    static void TearDownTestSuite() {
        delete g_display;
        g_display = nullptr;
    }

    void SetUp() override {
        if (!g_display->why.empty()) GTEST_SKIP() << g_display->why;
        // The program's window on the display, in German, the program's own language.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LANG", "de_DE.UTF-8", 1);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
    }

    // The page log's rows of the call, read beside the running program as sqlite3 would.
    std::vector<PageLogEntry> LogRowsOf(const std::string& callId) {
        CPosixFs files;
        std::unique_ptr<CStationStore> store;
        if (!CStationStore::Open(files, m_morlec.File("morlec.db"), "", store).usable) return {};
        std::vector<PageLogEntry> page;
        PageLogQuery query;
        query.limit = 1000;
        if (!store->Query(query, page).ok) return {};
        std::vector<PageLogEntry> rows;
        for (PageLogEntry& row : page) {
            if (row.callId == callId) rows.push_back(std::move(row));
        }
        return rows;
    }

    Plant m_plant;
    MorlecProgram m_morlec{"morlec-e2e-testpage"};
};

TEST_F(MorlecTestPageTest, ReachesTavrixAndItsAcknowledgementIsLoggedWithoutWinCC) {
    ASSERT_TRUE(m_morlec.Valid() && m_morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                m_morlec.WriteCatalogue("Klaeranlage") && m_morlec.Start({}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << m_morlec.Errors();
    const std::string winccBefore = m_plant.WinCCJournal();

    const std::string window = FindWindow("Morlec - Klaeranlage");
    ASSERT_FALSE(window.empty()) << m_morlec.Errors();
    // The window's menu, then its command by its mnemonic.
    ASSERT_TRUE(Keys(window, {"shift+F10", "t"}));
    const std::string dialog = FindWindow("Testruf senden");
    ASSERT_FALSE(dialog.empty()) << m_morlec.Errors();
    // The first recipient of tavrix-sim's table, then the default button "Senden".
    ASSERT_TRUE(Keys(dialog, {"Down", "Return"}));
    ASSERT_TRUE(m_plant.WaitTavrix(":test-")) << m_plant.Report();
    const std::string line = LineWith(m_plant.TavrixJournal(), ":test-");
    EXPECT_EQ(line.rfind("ACCEPT [send2(\"Meier\",\"Testruf von Morlec auf ", 0), 0u) << line;
    const std::string callId = CallIdOf(line);
    // A local project's station has no server name: the id begins with the colon.
    ASSERT_EQ(callId.rfind(":test-", 0), 0u) << callId;
    ASSERT_TRUE(Keys(dialog, {"Escape"}));

    // Meier acknowledges it on the pager.
    ASSERT_TRUE(m_plant.Tavrix({"ack", callId, "Meier"})) << m_plant.Report();
    std::vector<PageLogEntry> rows;
    ASSERT_TRUE(PollUntil([&] {
        rows = LogRowsOf(callId);
        for (const PageLogEntry& row : rows) {
            if (row.step == PageStep::kCallSigned) return true;
        }
        return false;
    })) << m_morlec.Errors();
    bool queued = false;
    bool sent = false;
    for (const PageLogEntry& row : rows) {
        EXPECT_TRUE(row.test) << PageStepName(row.step);
        EXPECT_EQ(row.messageNumber, 0) << PageStepName(row.step);
        queued = queued || row.step == PageStep::kQueued;
        sent = sent || row.step == PageStep::kSent;
        if (row.step == PageStep::kCallSigned) {
            EXPECT_EQ(row.recipient, "Meier");
            EXPECT_EQ(row.detail, "test page acknowledged");
            EXPECT_GT(row.at, 0);
        }
    }
    EXPECT_TRUE(queued && sent);
    // Nothing was acknowledged in WinCC: its journal holds what it held before the page.
    EXPECT_EQ(m_plant.WinCCJournal(), winccBefore);
    EXPECT_TRUE(StillRuns(m_morlec.Process()));
}

}  // namespace
