// What the window shows of the Tavrix side: the outbox's waiting commands and an
// unreachable server cover the supervision's lamp and status text until the outbox drains.

#include <string>

#include "lib/utils/utils.h"
#include "platform/process/programpath.h"
#include "station/lampstate.h"
#include "station/morlecstation.h"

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

std::string CMorlecStation::OutboxFileName(const std::string& project) {
    const std::string title = UtilsGetFileTitle(project);
    return UtilsMakePath(UtilsGetDirectory(PlatformProgramPath()), title.empty() ? "morlec" : title,
                         "outbox");
}

void CMorlecStation::ShowStatus(const std::string& text) {
    m_strStatus = text;
    if (m_strPagerAway.empty()) m_view.SetText(kIdcStatus, text);
}

void CMorlecStation::ShowStationLamp(int bitmap) {
    m_nLamp = bitmap;
    if (m_strPagerAway.empty()) {
        m_view.ShowLamp(bitmap);
        m_view.ShowTrayState(bitmap, LampTip(m_strCaption, bitmap));
    }
}

void CMorlecStation::SupervisePager() {
    const PagerOutboxState state = m_Outbox.GetState();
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

void CMorlecStation::ShowDisplay() {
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

void CMorlecStation::ListWaitingCommands() {
    const PagerOutboxState state = m_Outbox.GetState();
    const std::vector<PagerCommand> waiting = m_Outbox.Waiting(kListedCommands);
    m_Diagnostics.WriteDiagnostics(
        UtilsFormatText("Morlec: Outbox: %zu commands waiting%s\n", state.waiting,
                        state.unreachable ? ", Tavrix not reached" : ""));
    for (const PagerCommand& command : waiting) {
        m_Diagnostics.WriteDiagnostics("Morlec: Outbox: waiting " + command.text + "\n");
    }
    if (state.waiting > waiting.size()) {
        m_Diagnostics.WriteDiagnostics(
            UtilsFormatText("Morlec: Outbox: and %zu more\n", state.waiting - waiting.size()));
    }
}
