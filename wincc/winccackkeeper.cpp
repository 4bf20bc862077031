#include "wincc/winccackkeeper.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "lib/utils/utils.h"

namespace {

// How long an acknowledgement was kept, as its line says it: in whole minutes where it is
// (the ten minutes a station keeps one), else in milliseconds.
std::string KeptTimeText(uint32_t ms) {
    constexpr uint32_t kMinute = 60 * 1000;
    if (ms % kMinute == 0) return UtilsFormatText("%u Minuten", ms / kMinute);
    return UtilsFormatText("%u ms", ms);
}

}  // namespace

CWinCCAckKeeper::~CWinCCAckKeeper() {
    Stop();
    Join();
}

void CWinCCAckKeeper::Stop() {
    m_gate.Stop();
}

void CWinCCAckKeeper::Join() {
    m_gate.Join();
}

bool CWinCCAckKeeper::AcknowledgeInWinCC(int32_t number) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return false;
    std::string reason;
    const WinCCAckResult result = m_link.TryAcknowledge(number, &reason);
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (result == WinCCAckResult::kLinkDown) {
            KeepLocked(Kept{number, m_clock.TickCount(), false}, &line);
        } else if (result == WinCCAckResult::kAcknowledged) {
            // A kept one of the same message is done with it.
            std::erase_if(m_kept, [number](const Kept& kept) { return kept.number == number; });
        }
    }
    Write(line);
    return result == WinCCAckResult::kAcknowledged;
}

void CWinCCAckKeeper::AcknowledgeOnceActive(int32_t number) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KeepLocked(Kept{number, m_clock.TickCount(), true}, &line);
    }
    Write(line);
}

void CWinCCAckKeeper::KeepLocked(const Kept& kept, std::string* line) {
    const int32_t number = kept.number;
    if (std::any_of(m_kept.begin(), m_kept.end(),
                    [number](const Kept& other) { return other.number == number; })) {
        return;
    }
    if (m_kept.size() >= kMaxKept) {
        *line = UtilsFormatText(
            "Morlec: Quittierung von Meldung #%ld verworfen: zu viele Quittierungen warten auf "
            "die Verbindung zu WinCC\n",
            static_cast<long>(number));
        return;
    }
    m_kept.push_back(kept);
    *line =
        UtilsFormatText(kept.untilActive ? "Morlec: Quittierung von Meldung #%ld "
                                           "vorgemerkt, Zustand der Station noch nicht gelesen\n"
                                         : "Morlec: Quittierung von Meldung #%ld "
                                           "vorgemerkt, keine Verbindung zu WinCC\n",
                        static_cast<long>(number));
}

void CWinCCAckKeeper::Supervise(bool connected, bool active) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    std::deque<Kept> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kept.empty()) return;
        due.swap(m_kept);
    }
    const uint32_t now = m_clock.TickCount();
    std::vector<std::string> lines;
    std::deque<Kept> still;
    bool down = !connected;
    for (const Kept& kept : due) {
        // The tick count wraps; the difference does not.
        if (now - kept.since > m_keepFor) {
            lines.push_back(UtilsFormatText(
                "Morlec: Quittierung von Meldung #%ld nach %s ohne Verbindung zu WinCC "
                "verworfen\n",
                static_cast<long>(kept.number), KeptTimeText(m_keepFor).c_str()));
            continue;
        }
        if (down) {
            still.push_back(kept);
            continue;
        }
        if (kept.untilActive && !active) {
            // The partner station, which is active, answers the call.
            lines.push_back(UtilsFormatText(
                "Morlec: Vorgemerkte Quittierung von Meldung #%ld verworfen: Station nicht "
                "aktiv\n",
                static_cast<long>(kept.number)));
            continue;
        }
        std::string reason;
        switch (m_link.TryAcknowledge(kept.number, &reason)) {
            case WinCCAckResult::kAcknowledged:
                lines.push_back(
                    UtilsFormatText("Morlec: Vorgemerkte Quittierung von Meldung #%ld an WinCC \xFC"
                                    "bergeben\n",
                                    static_cast<long>(kept.number)));
                break;
            case WinCCAckResult::kLinkDown:
                // The rest would find the link down as well; they wait for the next tick.
                down = true;
                still.push_back(kept);
                break;
            case WinCCAckResult::kRefused:
                lines.push_back(UtilsFormatText(
                    "Morlec: Vorgemerkte Quittierung von Meldung #%ld von WinCC abgelehnt: %s\n",
                    static_cast<long>(kept.number), reason.c_str()));
                break;
            case WinCCAckResult::kNotInCatalogue:
                lines.push_back(UtilsFormatText(
                    "Morlec: Vorgemerkte Quittierung von Meldung #%ld verworfen: Meldung nicht "
                    "konfiguriert\n",
                    static_cast<long>(kept.number)));
                break;
        }
    }
    {
        // What failed meanwhile on another thread came later than what is still kept.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::deque<Kept> later = std::move(m_kept);
        m_kept = std::move(still);
        std::string ignored;
        for (const Kept& kept : later) KeepLocked(kept, &ignored);
    }
    for (const std::string& line : lines) Write(line);
}

size_t CWinCCAckKeeper::KeptCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept.size();
}

void CWinCCAckKeeper::Write(const std::string& line) {
    if (!line.empty()) m_diagnostics.WriteDiagnostics(line);
}
