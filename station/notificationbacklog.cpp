/*
 * Turns successive readings of the notification queue into diagnostics lines. Watch compares each
 * reading's counters with those kept from the reading before, then keeps the new ones; StatusText
 * formats the queue length that the last Watch stored.
 */
#include "station/notificationbacklog.h"

#include <algorithm>

#include "lib/utils/utils.h"

std::vector<std::string> CNotificationBacklog::Watch(const OdkCallbackBacklog& backlog) {
    std::vector<std::string> lines;
    // The counter is compared with the last look's, so several overflows between two looks give
    // one line.
    if (backlog.overflows > m_nOverflows) {
        lines.push_back(UtilsFormatText(
            "Morlec: Meldungsempfang \xFC"
            "bergelaufen: %zu Benachrichtigungen warteten, die Verbindung zu WinCC wurde "
            "getrennt und wird neu aufgebaut; Meldungen dieser Zeit k\xF6nnen fehlen\n",
            std::max(backlog.queued, backlog.peak)));
    }
    // A queue that was held at its bound between two looks counts as well.
    const bool full = backlog.held || backlog.queued >= backlog.capacity ||
                      backlog.stalls > m_nStalls || backlog.overflows > m_nOverflows;
    // Kept only after the comparisons above: stored earlier, a stall that came and went between
    // two looks would no longer make full true.
    m_nStalls = backlog.stalls;
    m_nOverflows = backlog.overflows;
    m_nQueued = backlog.queued;
    // Only a change is reported: with a capacity of 100 and no stalls, looks at 100, 100 and 40
    // give the congested line, nothing, then the free line.
    if (full && !m_bCongested) {
        m_bCongested = true;
        lines.push_back(
            UtilsFormatText("Morlec: Meldungsempfang gestaut: %zu Benachrichtigungen warten auf "
                            "die Bearbeitung (Grenze %zu), weitere werden verworfen\n",
                            backlog.queued, backlog.capacity));
    } else if (!full && m_bCongested) {
        m_bCongested = false;
        lines.push_back(
            UtilsFormatText("Morlec: Meldungsempfang wieder frei, h\xF6"
                            "chstens %zu Benachrichtigungen warteten\n",
                            backlog.peak));
    }
    return lines;
}

std::string CNotificationBacklog::StatusText() const {
    return UtilsFormatText("Meldungsempfang gestaut - %zu Benachrichtigungen warten", m_nQueued);
}
