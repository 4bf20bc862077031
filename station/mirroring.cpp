// The partner mirroring as the station runs it: a pass copies and reads the files on the
// mirroring's worker; the window thread only starts it and swaps its outcome in.

#include <utility>

#include "station/morlecstation.h"

void CMorlecStation::SuperviseMirroring() {
    if (std::optional<MirroringOutcome> outcome = m_Mirroring.TakeFinished()) {
        ApplyMirroring(std::move(*outcome));
    }
    // A tick while a pass runs starts no other; the pass that is due waits for it.
    if (m_Mirroring.Busy() || !MirrorDue(m_MirrorTimeout)) return;
    m_nMirrorGeneration = m_Link.Catalogue().GetGeneration();
    m_Mirroring.Start(m_Settings, m_bMirrorReloadDue);
    m_bMirrorReloadDue = false;
}

void CMorlecStation::SettleMirroring() {
    if (!m_Mirroring.Busy()) return;
    m_Mirroring.WaitFinished();
    if (std::optional<MirroringOutcome> outcome = m_Mirroring.TakeFinished()) {
        ApplyMirroring(std::move(*outcome));
    }
}

void CMorlecStation::WaitMirroringPass() {
    m_Mirroring.WaitFinished();
}

void CMorlecStation::ApplyMirroring(MirroringOutcome outcome) {
    bool settingsTaken = false;
    if (outcome.pass.reloaded) {
        if (m_Settings.m_tmConfigFile == outcome.configTimeAtStart) {
            TakeReloadedSettings(std::move(*outcome.pass.reloaded));
            settingsTaken = true;
        } else {
            // The program wrote the file itself while the pass read it: the settings read
            // may lack that change. The file now holds both, so the next pass, due at once,
            // reads it again.
            m_bMirrorReloadDue = true;
            m_MirrorTimeout.Set(0);
        }
    }
    // A catalogue read only because the settings were is dropped with them; one copied from
    // the partner still belongs to the project as long as the project is the same.
    const bool catalogueFits = settingsTaken || (outcome.pass.catalogueCopied &&
                                                 outcome.pass.project == m_Settings.m_strProject);
    // An import, a dialog's hand-back or a project applied on this thread while the pass ran
    // is newer than the file the pass read: the pass's catalogue is dropped and the next
    // pass, due at once, reads the files again.
    if (outcome.catalogue && m_Link.Catalogue().GetGeneration() != m_nMirrorGeneration) {
        outcome.catalogue.reset();
        m_bMirrorReloadDue = true;
        m_MirrorTimeout.Set(0);
    }
    if (outcome.catalogue && catalogueFits) {
        // States start at 0 again, as after every load of the catalogue file.
        m_Mirroring.Discard(m_Link.Catalogue().ExchangeAlarms(std::move(*outcome.catalogue)));
    }
    if (settingsTaken) ApplyMsgPriority();
    for (const std::string& line : outcome.pass.diagnostics) m_Diagnostics.WriteDiagnostics(line);
}

void CMorlecStation::TakeReloadedSettings(CMorlecSettings loaded) {
    m_Settings = std::move(loaded);
    AdoptLoadedSettings();
    PutBoundValues();
    m_view.SetText(kIdcDefaultTarget, m_Settings.m_strDefaultTarget);
    m_view.SetCheck(kIdcSendAllMessages, m_Settings.m_bSendAllMessages);
    m_view.SetCheck(kIdcTerminateOnShutdown, m_Settings.m_bTerminateOnShutdown);
    m_view.SetCheck(kIdcExitTavrixOnClose, m_Settings.m_bExitTavrixOnClose);
    // The catalogue that goes with the project comes with the outcome, read on the worker.
    ApplyProjectPath(m_Settings.m_strProject);
}
