#include "station/pagerstatus.h"

#include <utility>
#include <vector>

#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "station/lampstate.h"
#include "station/stationtexts.h"

namespace {

// A backlog shows only once its oldest command waited this long, so that a command on its
// way at the moment of the tick does not make the lamp flicker.
constexpr uint32_t kBacklogShownAfter = 1000;
// The diagnostics window lists at most this many waiting commands.
constexpr size_t kListedCommands = 200;
// After the name of a redundancy state in which the station forwards nothing.
constexpr const char* kTextInactive = " - keine Weiterleitung";

std::string WaitingText(size_t waiting) {
    return waiting == 1 ? std::string("1 Meldung wartet")
                        : UtilsFormatText("%zu Meldungen warten", waiting);
}

}  // namespace

void CPagerStatus::ShowStatus(const std::string& text) {
    m_strStatus = text;
    if (m_strPagerAway.empty() && m_nUnstored == 0 && m_strStoreFailure.empty() && m_nFaults == 0 &&
        StateCoverText().empty()) {
        ShowLine(text);
    }
}

void CPagerStatus::ShowStationLamp(int bitmap) {
    const std::string covered = StateCoverText();
    m_nLamp = bitmap;
    if (covered != StateCoverText()) {
        ShowDisplay();
    } else if (m_strPagerAway.empty()) {
        ShowLamp();
    }
}

bool CPagerStatus::NoProjectCovers() const {
    // Connected and active, the line would name the running project as if its messages were
    // forwarded; any other state says more with its own text.
    return m_bNoProject && m_nLamp == kBmpLampActive;
}

void CPagerStatus::ShowStationState(int state) {
    if (state == m_nState) return;
    const std::string covered = StateCoverText();
    m_nState = state;
    // The state changes no lamp: the lamp came with it already.
    if (covered != StateCoverText()) ShowCoveredLine();
}

std::string CPagerStatus::StateCoverText() const {
    if (NoProjectCovers()) return kTextNoProject;
    // The lamp of a station that is not active also shows while another instance runs the
    // project; that station is active by its state and its status line says so itself.
    if (m_nLamp != kBmpLampInactive || m_nState < 0 || IsActiveStation(m_nState))
        return std::string();
    const std::string name = UtilsGetField(UtilsLoadText(kTextStates), m_nState + 1, ';', true);
    return (name.empty() ? std::string("Station nicht aktiv") : name) + kTextInactive;
}

void CPagerStatus::ShowCaption(const std::string& caption) {
    m_strCaption = caption;
    m_view.SetCaption(caption);
}

void CPagerStatus::ShowNote(const std::string& note) {
    m_strNote = note;
    m_nNoteTicks = kNoteTicks;
    ShowLine(note);
}

void CPagerStatus::AgeNote() {
    if (m_nNoteTicks == 0 || --m_nNoteTicks > 0) return;
    // A status shown meanwhile has replaced the note already.
    if (m_strShown == m_strNote) ShowDisplay();
}

void CPagerStatus::ShowUnstored(size_t count, const std::string& reason) {
    if (count == m_nUnstored && reason == m_strUnstoredReason) return;
    m_nUnstored = count;
    m_strUnstoredReason = count > 0 ? reason : std::string();
    ShowDisplay();
}

void CPagerStatus::ShowFaults(size_t count) {
    if (count == m_nFaults) return;
    m_nFaults = count;
    ShowDisplay();
}

void CPagerStatus::ShowStoreFailure(const std::string& failure) {
    if (failure.empty() || failure == m_strStoreFailure) return;
    m_strStoreFailure = failure;
    ShowDisplay();
}

void CPagerStatus::ShowNoProject(bool none) {
    if (none == m_bNoProject) return;
    m_bNoProject = none;
    ShowDisplay();
}

void CPagerStatus::SupervisePager() {
    const PagerOutboxState state = m_outbox.GetState();
    ShowStoreFailure(state.storeFailure);
    std::string away;
    if (state.unreachable) {
        away = "Tavrix nicht erreichbar - " + WaitingText(state.waiting);
    } else if (state.waiting > 0 && state.oldestWaitMs >= kBacklogShownAfter) {
        away = WaitingText(state.waiting) + " auf Tavrix";
    }
    if (away == m_strPagerAway) return;
    m_strPagerAway = std::move(away);
    ShowDisplay();
}

void CPagerStatus::ShowDisplay() {
    ShowCoveredLine();
    ShowLamp();
}

void CPagerStatus::ShowCoveredLine() {
    // A setting that is not stored keeps the status line until a write of it succeeds: the
    // operator would otherwise take the value still shown in its field for the one kept. The
    // lamp goes on showing the connection and the pager, and its words say both.
    if (m_nUnstored > 0) {
        ShowLine(UnstoredText(), m_strUnstoredReason);
    } else if (!m_strStoreFailure.empty()) {
        ShowLine(kTextStoreFailed, m_strStoreFailure);
    } else if (!m_strPagerAway.empty()) {
        ShowLine(m_strPagerAway);
    } else if (m_nFaults > 0) {
        // A fault wants the operator's look before the station's state: a station in Standby
        // wants none, and its lamp and the lamp's words go on saying it meanwhile.
        ShowLine(FaultText());
    } else if (const std::string cover = StateCoverText(); !cover.empty()) {
        ShowLine(cover);
    } else {
        ShowLine(m_strStatus);
    }
}

void CPagerStatus::ShowLamp() {
    const bool away = !m_strPagerAway.empty();
    const int lamp = away ? kBmpLampPagerAway : m_nLamp;
    std::string tip = away ? m_strCaption + "\n" + m_strPagerAway : LampTip(m_strCaption, lamp);
    if (m_bNoProject) tip += "\n" + std::string(kTextNoProject);
    if (m_nUnstored > 0) tip += "\n" + UnstoredText();
    if (!m_strStoreFailure.empty()) tip += "\n" + std::string(kTextStoreFailed);
    if (m_nFaults > 0) tip += "\n" + FaultText();
    m_view.ShowLamp(lamp);
    m_view.ShowTrayState(lamp, tip);
}

void CPagerStatus::ShowLine(const std::string& text, const std::string& detail) {
    m_strShown = text;
    m_view.SetStatusLine(text, detail);
}

std::string CPagerStatus::FaultText() const {
    return m_nFaults == 1 ? std::string(kTextFault) : UtilsFormatText(kTextFaults, m_nFaults);
}

std::string CPagerStatus::UnstoredText() const {
    return m_nUnstored == 1 ? std::string(kTextNotStored)
                            : UtilsFormatText(kTextNotStoredSeveral, m_nUnstored);
}

void CPagerStatus::ListWaitingCommands() {
    const PagerOutboxState state = m_outbox.GetState();
    const std::vector<PagerCommand> waiting = m_outbox.Waiting(kListedCommands);
    m_diagnostics.WriteDiagnostics(
        UtilsFormatText("Morlec: Outbox: %zu commands waiting%s\n", state.waiting,
                        state.unreachable ? ", Tavrix not reached" : ""));
    for (const PagerCommand& command : waiting) {
        m_diagnostics.WriteDiagnostics("Morlec: Outbox: waiting " + command.text + "\n");
    }
    if (state.waiting > waiting.size()) {
        m_diagnostics.WriteDiagnostics(
            UtilsFormatText("Morlec: Outbox: and %zu more\n", state.waiting - waiting.size()));
    }
}
