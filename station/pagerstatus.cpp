#include "station/pagerstatus.h"

#include <utility>
#include <vector>

#include "lib/utils/utils.h"
#include "station/lampstate.h"
#include "station/stationtexts.h"

namespace {

// A backlog shows only once its oldest command waited this long, so that a command on its
// way at the moment of the tick does not make the lamp flicker.
constexpr uint32_t kBacklogShownAfter = 1000;
// The diagnostics window lists at most this many waiting commands.
constexpr size_t kListedCommands = 200;

std::string WaitingText(size_t waiting) {
    return waiting == 1 ? std::string("1 Meldung wartet")
                        : UtilsFormatText("%zu Meldungen warten", waiting);
}

}  // namespace

void CPagerStatus::ShowStatus(const std::string& text) {
    m_strStatus = text;
    if (m_strPagerAway.empty()) m_view.SetText(kIdcStatus, text);
}

void CPagerStatus::ShowStationLamp(int bitmap) {
    m_nLamp = bitmap;
    if (m_strPagerAway.empty()) {
        m_view.ShowLamp(bitmap);
        m_view.ShowTrayState(bitmap, LampTip(m_strCaption, bitmap));
    }
}

void CPagerStatus::ShowCaption(const std::string& caption) {
    m_strCaption = caption;
    m_view.SetCaption(caption);
}

void CPagerStatus::ShowNote(const std::string& note) {
    m_strNote = note;
    m_nNoteTicks = kNoteTicks;
    m_view.SetText(kIdcStatus, note);
}

void CPagerStatus::AgeNote() {
    if (m_nNoteTicks == 0 || --m_nNoteTicks > 0) return;
    // A status shown meanwhile has replaced the note already.
    if (m_view.GetText(kIdcStatus) == m_strNote) ShowDisplay();
}

void CPagerStatus::SupervisePager() {
    const PagerOutboxState state = m_outbox.GetState();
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
    if (m_strPagerAway.empty()) {
        m_view.SetText(kIdcStatus, m_strStatus);
        m_view.ShowLamp(m_nLamp);
        m_view.ShowTrayState(m_nLamp, LampTip(m_strCaption, m_nLamp));
    } else {
        m_view.SetText(kIdcStatus, m_strPagerAway);
        m_view.ShowLamp(kBmpLampPagerAway);
        m_view.ShowTrayState(kBmpLampPagerAway, m_strCaption + "\n" + m_strPagerAway);
    }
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
