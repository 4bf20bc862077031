/*
 * Runs one station by pointing the process environment at its plant's runtime folder and then
 * handing the call to the plant or to the program. Standby is proved by silence: a probe
 * acknowledgement goes in through tavrix-sim, and its answers are counted as lines of the WinCC
 * journal. The count taken at that moment is kept, so that a later look at the journal shows an
 * answer that came after it.
 */
#include "tests/e2e/station/pairstations.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A probe that an active station has not answered in this time went to a silent one; an
// active station answers within milliseconds, even sanitized on a loaded machine.
constexpr std::chrono::milliseconds kProbeSilence{2500};

bool DateBack(const std::string& path) {
    std::error_code error;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1), error);
    return !error;
}

}  // namespace

PairStation::PairStation(const std::string& name)
    : m_name(name), m_morlec("morlec-drill-" + name) {}

// The last argument makes setenv replace the other station's folder; a child process inherits
// whichever value stands when it starts.
void PairStation::Use() {
    setenv("MORLEC_RUNTIME_DIR", m_plant.RuntimeDir().c_str(), 1);
}

bool PairStation::WriteFiles(const std::vector<std::string>& settings,
                             const std::string& partnerFolder) {
    if (!m_morlec.Valid() || !m_morlec.WriteConfig(settings) ||
        !m_morlec.WriteCatalogue("Klaeranlage") ||
        !m_morlec.WriteFile("morlec.cfg2", "[Redundancy]\r\nCfgPath2=" + partnerFolder + "\r\n")) {
        return false;
    }
    // Dated only after all three writes, because a later write would set the file's time to now
    // again.
    return DateBack(m_morlec.ConfigFile()) && DateBack(m_morlec.File("Klaeranlage.MLX")) &&
           DateBack(m_morlec.File("morlec.cfg2"));
}

bool PairStation::StartPlant() {
    Use();
    return m_plant.Start();
}

bool PairStation::StartMorlec(const std::vector<std::string>& args) {
    Use();
    return m_morlec.Start(args);
}

bool PairStation::WinCC(const std::vector<std::string>& args) {
    Use();
    return m_plant.WinCC(args);
}

bool PairStation::Tavrix(const std::vector<std::string>& args) {
    Use();
    return m_plant.Tavrix(args);
}

bool PairStation::Storm(uint32_t number, uint32_t count) {
    return WinCC({"storm", std::to_string(count), "--number", std::to_string(number)});
}

bool PairStation::SetRedundancy(int state) {
    return WinCC({"redundancy", std::to_string(state)});
}

bool PairStation::WaitActive(std::chrono::milliseconds deadline) {
    Use();
    return m_plant.WaitActive("", deadline);
}

size_t PairStation::ProbeAnswers() const {
    // The closing space keeps a longer number that begins with the same digits from counting.
    return CountOf(m_plant.WinCCJournal(), std::string("ack ") + kProbeMessage + " ");
}

bool PairStation::WaitStandby(std::chrono::milliseconds deadline) {
    Use();
    const std::string event =
        std::string("[CallSigned(\"Probe\",\"\",\":") + kProbeMessage + "\")]";
    return PollUntil(
        [&] {
            // Counted before the probe is sent, so that a quick answer is not mistaken for an old
            // one.
            const size_t before = ProbeAnswers();
            if (!m_plant.Tavrix({"event", event})) return false;
            // An answer within the silence means the station still pages; the next round probes
            // again with a fresh count.
            if (PollUntil([&] { return ProbeAnswers() > before; }, kProbeSilence)) return false;
            m_probeAnswersAtStandby = before;
            return true;
        },
        deadline);
}

bool PairStation::StandbyHeld() const {
    // Ask before the station turns active again: its next answered probe raises the count and
    // makes this false.
    return ProbeAnswers() == m_probeAnswersAtStandby;
}

uint64_t PairStation::MorlecResidentKiB() {
    return ResidentKiB(m_morlec.Process().Pid());
}

std::string PairStation::Report() {
    return "=== station " + m_name + "\n" + m_plant.Report() + "--- morlec errors\n" +
           m_morlec.Errors();
}

std::string GoneLine(const std::string& cliid) {
    return "ACCEPT [GoneCid(" + cliid + ")]\n";
}

uint64_t ResidentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Six characters skip "VmRSS:"; strtoull passes over the blanks and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}
