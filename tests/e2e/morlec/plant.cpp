/*
 * Launches the simulators and the viewer, sends them commands and turns what they write into text
 * the tests can search. Each server is started by one helper that returns only once it is ready or
 * has failed, and commands go to a running simulator through a second, short run of its own
 * program. The waits poll: each look rereads a whole journal file or vesk's whole output, so text
 * written before the wait began counts as well.
 */
#include "tests/e2e/morlec/plant.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Starting a sanitized program on a loaded machine takes a while.
constexpr std::chrono::seconds kStartDeadline{30};

// A file that cannot be opened gives an empty string, so a wait that begins before the journal
// exists just finds no match and looks again.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without MORLEC_SOURCE_DIR the path is relative to the working directory, so the test must then
// run from the source root.
std::string SourceFile(const std::string& relative) {
    const char* source = std::getenv("MORLEC_SOURCE_DIR");
    return std::string(source ? source : ".") + "/" + relative;
}

bool StartServer(ChildProcess& process, const std::string& name,
                 const std::vector<std::string>& args, const std::string& errors) {
    ChildOptions options;
    options.stderrPath = errors;
    // The wait is skipped when the launch itself fails, so a missing program is reported at once
    // and not after the deadline.
    return process.Start(name, args, options) && process.WaitForReady(kStartDeadline);
}

bool Control(const std::string& program, const std::vector<std::string>& args,
             std::string* output) {
    std::vector<std::string> full{"ctl"};
    full.insert(full.end(), args.begin(), args.end());
    return RunProgram(program, full, output) == 0;
}

}  // namespace

bool Plant::Start() {
    // Stops at the first failure: later servers stay unstarted, and those already up run on until
    // the object ends.
    return Valid() && StartVesk() && StartWinCC() && StartTavrix();
}

bool Plant::StartVesk() {
    return StartServer(m_vesk, "vesk", {}, File("vesk.err"));
}

bool Plant::StartWinCC(const std::string& asPath) {
    return StartServer(m_wincc, "wincc-sim",
                       {"serve", "--project", ProjectFile(), "--as", asPath, "--run", "--journal",
                        File("acks.journal")},
                       File("wincc.err"));
}

bool Plant::StartTavrix() {
    return StartServer(m_tavrix, "tavrix-sim",
                       {"serve", "--targets", SourceFile("examples/tavrix/targets.tsv"),
                        "--journal", File("tavrix.journal")},
                       File("tavrix.err"));
}

bool Plant::StartTavrixWith(const std::string& targetsFile) {
    // Uses the same process member and journal as StartTavrix, so a test has one tavrix-sim at a
    // time, with one table or the other.
    return StartServer(m_tavrix, "tavrix-sim",
                       {"serve", "--targets", targetsFile, "--journal", File("tavrix.journal")},
                       File("tavrix.err"));
}

bool Plant::WinCC(const std::vector<std::string>& args, std::string* output) {
    return Control("wincc-sim", args, output);
}

bool Plant::Tavrix(const std::vector<std::string>& args, std::string* output) {
    return Control("tavrix-sim", args, output);
}

std::string Plant::ProjectFile() {
    return SourceFile("examples/wincc/klaeranlage.sim");
}

std::string Plant::TavrixJournal() const {
    return ReadAll(File("tavrix.journal"));
}

std::string Plant::WinCCJournal() const {
    return ReadAll(File("acks.journal"));
}

bool Plant::WaitTavrix(const std::string& text, std::chrono::milliseconds deadline) {
    return PollUntil([&] { return TavrixJournal().find(text) != std::string::npos; }, deadline);
}

bool Plant::WaitWinCC(const std::string& text, std::chrono::milliseconds deadline) {
    return PollUntil([&] { return WinCCJournal().find(text) != std::string::npos; }, deadline);
}

bool Plant::WaitVesk(const std::string& text, std::chrono::milliseconds deadline) {
    return m_vesk.WaitForOutput(text, deadline);
}

bool Plant::WaitVeskCount(const std::string& text, size_t count,
                          std::chrono::milliseconds deadline) {
    // A caller that waits for a further occurrence has to add the ones already printed to count.
    return PollUntil([&] { return CountOf(m_vesk.Output(), text) >= count; }, deadline);
}

bool Plant::WaitConnected(size_t count, std::chrono::milliseconds deadline) {
    // The link reports a started message service as "... MSRTStartMsgService:00000000"
    // followed by " OK(<service id>)".
    return WaitVeskCount(" OK(", count, deadline);
}

bool Plant::WaitActive(const std::string& serverName, std::chrono::milliseconds deadline) {
    // With an empty server name the event is [CallSigned("Probe","",":9999")]; with Anlage_SRV1
    // its last field is "Anlage_SRV1:9999".
    const std::string event =
        "[CallSigned(\"Probe\",\"\",\"" + serverName + ":" + kProbeMessage + "\")]";
    // The closing space ends the number, so "ack 9999 " does not match a line for message 99990.
    const std::string ack = std::string("ack ") + kProbeMessage + " ";
    // Counted first because an earlier wait leaves probe lines in the same journal; only a further
    // one shows that the station is active now.
    const size_t before = CountOf(WinCCJournal(), ack);
    // Each round sends the event again and gives the station 300 ms to answer, since one sent too
    // early is lost on a silent station. A failed command just leads to the next round. Several
    // probes may be acknowledged in one wait, so tests that count acknowledgements must leave them
    // out.
    return PollUntil(
        [&] {
            return Tavrix({"event", event}) &&
                   PollUntil([&] { return CountOf(WinCCJournal(), ack) > before; },
                             std::chrono::milliseconds(300));
        },
        deadline);
}

std::string Plant::Report() {
    return "--- tavrix-sim journal\n" + TavrixJournal() + "--- wincc-sim journal\n" +
           WinCCJournal() + "--- vesk\n" + m_vesk.Output() + "--- wincc-sim errors\n" +
           ReadAll(File("wincc.err")) + "--- tavrix-sim errors\n" + ReadAll(File("tavrix.err"));
}

std::string CallEnd(const std::string& cliid) {
    // The id is compared with its opening quote: ":1001" gives ,"Morlec",":1001",)] and does not
    // match a call for "Nord:1001". It is inserted as given, so an id the journal writes with
    // escapes must be passed in that form.
    return ",\"Morlec\",\"" + cliid + "\",)]";
}

size_t CountOf(const std::string& haystack, const std::string& text) {
    size_t count = 0;
    // The search goes on behind each match, so matches do not overlap: "aa" occurs twice in
    // "aaaa". The text must not be empty, because its length is the step.
    for (size_t at = haystack.find(text); at != std::string::npos;
         at = haystack.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

std::string LineWith(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    if (at == std::string::npos) return {};
    // Looks back from the match for the line's start and then forward for its end. For "c" in
    // "a\nbc\nd" the match is at 3, the line ends before it and after it are at 1 and 4, and the
    // result is the two characters "bc".
    const size_t begin = text.rfind('\n', at);
    const size_t start = begin == std::string::npos ? 0 : begin + 1;
    const size_t end = text.find('\n', at);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool StillRuns(ChildProcess& process) {
    // A zero deadline looks once: -1 means the process has not ended.
    return process.Running() && process.Wait(std::chrono::milliseconds(0)) == -1;
}
