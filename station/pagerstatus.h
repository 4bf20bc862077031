#pragma once

// The pager status: what the window's status line, lamp 1022 and tray icon show. The
// supervision decides a status text and a lamp and hands them here; a note (an import's
// outcome) covers the status line for a few ticks; the outbox's waiting commands and an
// unreachable Tavrix server cover text and lamp until the outbox drains; a setting that the
// configuration file does not hold covers the status line, and is added to the lamp's words,
// until a write of it succeeds. A station connected but not active (Standby) says so in the
// status line in words, as the lamp says it in its picture.
// This class is the one door to those three controls, so what covers what is decided once.
//
// Thread: the window thread only; no lock. The outbox is asked for its state, which it
// serialises itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pager/outbox.h"
#include "station/diagnosticslines.h"
#include "station/stationview.h"

class CPagerStatus {
public:
    // Every part must outlive the status.
    CPagerStatus(IStationView& view, CPagerOutbox& outbox, CDiagnosticsLines& diagnostics)
        : m_view(view), m_outbox(outbox), m_diagnostics(diagnostics) {}

    CPagerStatus(const CPagerStatus&) = delete;
    CPagerStatus& operator=(const CPagerStatus&) = delete;

    // The status text and lamp the supervision decides: kept, and shown while the outbox
    // has nothing to report; the tray follows the lamp.
    void ShowStatus(const std::string& text);
    void ShowStationLamp(int bitmap);
    // The window's caption, kept for the tray's tooltip; shown at once in the title bar.
    void ShowCaption(const std::string& caption);
    const std::string& Caption() const { return m_strCaption; }
    // Shows what is kept, or what covers it: status line, lamp and tray.
    void ShowDisplay();

    // Shows a note in the status line for kNoteTicks ticks; then the status it covered comes
    // back, unless the status changed meanwhile.
    void ShowNote(const std::string& note);
    // One tick of the note's time.
    void AgeNote();

    // The number of settings the configuration file does not hold, and the reason the last
    // refused write gave; 0 when every setting is stored.
    void ShowUnstored(size_t count, const std::string& reason);

    // Once a tick: while Tavrix cannot be reached or commands wait, lamp 137 and a status
    // line saying so; back to the kept text and lamp when the outbox has drained. A store
    // that failed covers the line too, with its reason, for as long as the program runs.
    void SupervisePager();
    // The faults of the page log the operator has not looked at yet (messages not forwarded,
    // refusals): counted in the status line and the lamp's words until 0.
    void ShowFaults(size_t count);
    // The store's failure, whichever part met it first; empty while it works. Covers the
    // status line like the outbox's own.
    void ShowStoreFailure(const std::string& failure);
    // The redundancy state the supervision last read (-1: none yet). While the lamp shows a
    // connected station that is not active, the status line says the state's name and that
    // nothing is forwarded, in place of the running project's name.
    void ShowStationState(int state);
    // No project is chosen, so no message can be forwarded: said in the lamp's words, and in
    // the status line in place of the running project's name while the station is active.
    void ShowNoProject(bool none);
    // Writes the waiting commands to the diagnostics, for the diagnostics window.
    void ListWaitingCommands();

private:
    // The lamp and the tray with the lamp's words, by what is kept and what covers it.
    void ShowLamp();
    // The status line alone, by what is kept and what covers it.
    void ShowCoveredLine();
    // The status line's own text, kept to know whether a note still shows.
    void ShowLine(const std::string& text, const std::string& detail = std::string());
    // The status line's text while a setting is not stored.
    std::string UnstoredText() const;
    std::string FaultText() const;
    bool NoProjectCovers() const;
    // What covers the status text by the station's own state (no project, not active); empty
    // when the status text shows.
    std::string StateCoverText() const;

    IStationView& m_view;
    CPagerOutbox& m_outbox;
    CDiagnosticsLines& m_diagnostics;

    // What ShowStatus and ShowStationLamp were given; the pager's text while it covers them.
    std::string m_strStatus;
    int m_nLamp = kBmpLampDisconnected;
    std::string m_strPagerAway;
    std::string m_strCaption;
    // The note in the status line and the ticks it has left.
    std::string m_strNote;
    int m_nNoteTicks = 0;
    // What the status line shows now, as the station's text.
    std::string m_strShown;
    // The settings not stored and the last refusal's reason.
    size_t m_nUnstored = 0;
    std::string m_strUnstoredReason;
    // Why the outbox keeps its commands in memory only; empty while they are stored.
    std::string m_strStoreFailure;
    size_t m_nFaults = 0;
    bool m_bNoProject = false;
    int m_nState = -1;
};
