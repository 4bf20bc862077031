#pragma once

// A station of the drills: its own plant (wincc-sim, tavrix-sim and vesk in a runtime folder
// of its own) and morlec in a program folder of its own. Two of them make a redundant pair
// whose redundancy files name each other's program folder.
//
// The runtime folder is the process-wide variable MORLEC_RUNTIME_DIR, so every operation
// here first makes this station's folder the current one; only the test's main thread may
// call them.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

class PairStation {
public:
    explicit PairStation(const std::string& name);
    PairStation(const PairStation&) = delete;
    PairStation& operator=(const PairStation&) = delete;

    const std::string& Name() const { return m_name; }
    Plant& GetPlant() { return m_plant; }
    MorlecProgram& Morlec() { return m_morlec; }
    // Makes this station's runtime folder the one that control commands and the programs
    // started from now on reach.
    void Use();

    // The configuration (lines of section "Settings"), the plant's catalogue and the
    // redundancy file naming the partner's folder ("" for none). Every file is dated a
    // minute back, so that a file written later is newer by far more than the two seconds
    // the mirroring tolerates.
    bool WriteFiles(const std::vector<std::string>& settings, const std::string& partnerFolder);
    bool StartPlant();
    bool StartMorlec(const std::vector<std::string>& args = {"-DEBUG"});

    bool WinCC(const std::vector<std::string>& args);
    bool Tavrix(const std::vector<std::string>& args);
    // `count` state changes of one message, alternating come and go, starting with come
    // while the message is not raised.
    bool Storm(uint32_t number, uint32_t count);
    bool SetRedundancy(int state);

    // True once the station answers a recipient's acknowledgement of the probe message.
    bool WaitActive(std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // True once a probe goes unanswered for a while, where an active station answers within
    // milliseconds. StandbyHeld() then tells whether that probe stayed unanswered since, so
    // a test can confirm afterwards that the station really was silent.
    bool WaitStandby(std::chrono::milliseconds deadline = std::chrono::seconds(30));
    bool StandbyHeld() const;

    // Resident memory of the running morlec in KiB; 0 when it cannot be read.
    uint64_t MorlecResidentKiB();
    // What every side saw, for a failing test's message.
    std::string Report();

private:
    size_t ProbeAnswers() const;

    std::string m_name;
    Plant m_plant;
    MorlecProgram m_morlec;
    size_t m_probeAnswersAtStandby = 0;
};

// Commands and diagnostics lines the tests count.
// tavrix-sim's journal line of an accepted send2 for a call id ends with CallEnd(cliid).
std::string GoneLine(const std::string& cliid);
// The diagnostics line of a send that failed, for the operation it names.
inline constexpr const char* kSendFailed = "Morlec: SendAlarmMessage: ";
inline constexpr const char* kGoneFailed = "Morlec: OnAlarmGone: ";

// Resident memory of a process in KiB (VmRSS of /proc); 0 when it cannot be read.
uint64_t ResidentKiB(int pid);
