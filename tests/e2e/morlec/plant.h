#pragma once

// The peers of a running morlec, as processes of this build in a runtime folder of their
// own: wincc-sim running the example plant, tavrix-sim serving the example recipients, and
// the trace viewer vesk. The tests read what each side saw from the simulators' journals
// and from vesk's output. Every process ends with the object, on every path of a test.

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/childprocess.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

// The path the runtime runs the example plant as; its catalogue file is Klaeranlage.MLX.
inline constexpr const char* kPlantProject = "C:\\Projekte\\Klaeranlage\\Klaeranlage.MCP";
// A message of the catalogues the tests give morlec that the plant does not have: an
// acknowledgement of it from the pager reaches wincc-sim's journal as a failed one and
// changes nothing else, which makes it a probe of whether a station is active.
inline constexpr const char* kProbeMessage = "9999";

class Plant {
public:
    Plant() = default;
    Plant(const Plant&) = delete;
    Plant& operator=(const Plant&) = delete;

    bool Valid() const { return m_runtime.Valid() && m_files.Valid(); }
    const std::string& RuntimeDir() const { return m_runtime.Path(); }

    // vesk, then wincc-sim running the plant as kPlantProject, then tavrix-sim; true once
    // each said READY.
    bool Start();
    bool StartVesk();
    bool StartWinCC(const std::string& asPath = kPlantProject);
    bool StartTavrix();
    // tavrix-sim serving the recipient table of that file instead of the example's.
    bool StartTavrixWith(const std::string& targetsFile);

    // One control command of a simulator ("raise 1001", "ack :1001 Meier"); true when it
    // succeeded.
    bool WinCC(const std::vector<std::string>& args, std::string* output = nullptr);
    bool Tavrix(const std::vector<std::string>& args, std::string* output = nullptr);
    // The example plant's project file, for "run FILE".
    static std::string ProjectFile();

    // What each side saw so far: tavrix-sim's command journal, wincc-sim's acknowledgement
    // journal, vesk's printed lines.
    std::string TavrixJournal() const;
    std::string WinCCJournal() const;
    // The files of those journals, for a reader that follows them as they grow.
    std::string TavrixJournalPath() const { return File("tavrix.journal"); }
    std::string WinCCJournalPath() const { return File("acks.journal"); }
    std::string VeskOutput() { return m_vesk.Output(); }

    // Wait until the text shows there; false at the deadline.
    bool WaitTavrix(const std::string& text, std::chrono::milliseconds deadline = kTestDeadline);
    bool WaitWinCC(const std::string& text, std::chrono::milliseconds deadline = kTestDeadline);
    bool WaitVesk(const std::string& text, std::chrono::milliseconds deadline = kTestDeadline);
    // Waits until vesk has printed the text at least `count` times.
    bool WaitVeskCount(const std::string& text, size_t count,
                       std::chrono::milliseconds deadline = kTestDeadline);
    // Waits until as many message services as given have started (diagnostics on).
    bool WaitConnected(size_t count = 1, std::chrono::milliseconds deadline = kTestDeadline);
    // Waits until the station of that server name ("" for a local project) is connected and
    // active, so that it forwards alarms: a station that has connected reads its redundancy
    // state only at its next supervision tick and stays silent until then. Nothing reports
    // that moment, so a recipient's acknowledgement of kProbeMessage is sent until the
    // station asks wincc-sim to acknowledge it.
    bool WaitActive(const std::string& serverName = "",
                    std::chrono::milliseconds deadline = std::chrono::seconds(30));

    ChildProcess& TavrixProcess() { return m_tavrix; }
    // The other two, to kill one as a crash would and start it again with its Start call.
    ChildProcess& WinCCProcess() { return m_wincc; }
    ChildProcess& VeskProcess() { return m_vesk; }
    // The journals and error outputs, for a failing test's message.
    std::string Report();

private:
    std::string File(const std::string& name) const { return m_files.Path() + "/" + name; }

    RuntimeFolder m_runtime{"morlec-e2e-run"};
    TempFolder m_files{"morlec-e2e-plant"};
    // Declared last, so they end before their folders go.
    ChildProcess m_vesk;
    ChildProcess m_wincc;
    ChildProcess m_tavrix;
};

// The end of tavrix-sim's journal line of a send2 for the call id: source and call id.
std::string CallEnd(const std::string& cliid);
// How often text occurs in the whole of haystack.
size_t CountOf(const std::string& haystack, const std::string& text);
// The first line of text that contains needle, without its line end; empty when none does.
std::string LineWith(const std::string& text, const std::string& needle);
// True while the process runs (it is not waited for).
bool StillRuns(ChildProcess& process);
