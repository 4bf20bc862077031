#include "station/partnermirroring.h"

#include <optional>
#include <string>
#include <utility>

void CPartnerMirroring::Arm() {
    m_Timeout.Set(m_interval);
}

bool CPartnerMirroring::Due() {
    if (!m_Timeout.Expired()) return false;
    m_Timeout.Set(m_interval);
    return true;
}

void CPartnerMirroring::Supervise() {
    CMirroringJob& worker = m_links.worker;
    if (std::optional<MirroringOutcome> outcome = worker.TakeFinished()) {
        Apply(std::move(*outcome));
    }
    // A tick while a pass runs starts no other; the pass that is due waits for it.
    if (worker.Busy() || !Due()) return;
    m_nGeneration = m_links.catalogue.GetGeneration();
    worker.Start(m_links.settings.Settings(), m_bReloadDue);
    m_bReloadDue = false;
}

void CPartnerMirroring::Settle() {
    CMirroringJob& worker = m_links.worker;
    if (!worker.Busy()) return;
    worker.WaitFinished();
    if (std::optional<MirroringOutcome> outcome = worker.TakeFinished()) {
        Apply(std::move(*outcome));
    }
}

void CPartnerMirroring::Apply(MirroringOutcome outcome) {
    CSettingsPage& settings = m_links.settings;
    CWinCCCatalogue& catalogue = m_links.catalogue;
    bool settingsTaken = false;
    if (outcome.pass.reloaded) {
        if (settings.Settings().m_tmConfigFile == outcome.configTimeAtStart) {
            settings.TakeReloadedSettings(std::move(*outcome.pass.reloaded));
            settingsTaken = true;
        } else {
            // The program wrote the file itself while the pass read it: the settings read
            // may lack that change. The file now holds both, so the next pass, due at once,
            // reads it again.
            m_bReloadDue = true;
            m_Timeout.Set(0);
        }
    }
    // A catalogue read only because the settings were is dropped with them; one copied from
    // the partner still belongs to the project as long as the project is the same.
    const bool catalogueFits =
        settingsTaken ||
        (outcome.pass.catalogueCopied && outcome.pass.project == settings.Settings().m_strProject);
    // An import, a dialog's hand-back or a project applied on this thread while the pass ran
    // is newer than the file the pass read: the pass's catalogue is dropped and the next
    // pass, due at once, reads the files again.
    if (outcome.catalogue && catalogue.GetGeneration() != m_nGeneration) {
        outcome.catalogue.reset();
        m_bReloadDue = true;
        m_Timeout.Set(0);
    }
    // The files taken up are checked as "morlec --check" checks them.
    bool checked = false;
    if (outcome.catalogue && catalogueFits) {
        // States start at 0 again, as after every load of the catalogue file.
        m_links.worker.Discard(catalogue.ExchangeAlarms(std::move(*outcome.catalogue)));
        checked = true;
    }
    if (settingsTaken) settings.ApplyMsgPriority();
    for (const std::string& line : outcome.pass.diagnostics) {
        m_links.diagnostics.WriteDiagnostics(line);
    }
    if (checked) WriteCheckFindings(m_links.diagnostics, outcome.check);
}
