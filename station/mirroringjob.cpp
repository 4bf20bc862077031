#include "station/mirroringjob.h"

#include <exception>
#include <utility>

MirroringOutcome RunMirroringPass(CMorlecSettings settings, bool reloadAnyway,
                                  CMirrorFaults& faults) {
    MirroringOutcome outcome;
    outcome.configTimeAtStart = settings.m_tmConfigFile;
    // A record that knows no time of its own file takes any file as changed from outside.
    if (reloadAnyway) settings.m_tmConfigFile = 0;
    IFsBackend& files = settings.Files();
    const std::string configFile = settings.GetConfigFile();
    const MirrorCatalogueRules catalogue{
        [](const std::string& project) { return CWinCCAlarmArray::GetFileName(project); },
        &CWinCCAlarmArray::IsCatalogueText, kCatalogueMaxSize};
    outcome.pass = MirrorPartnerPass(std::move(settings), catalogue, faults);
    // Reading the file once after the pass gives what a reload of the settings and a reload
    // of a copied catalogue would have left: a failed copy leaves the old file whole.
    if (outcome.pass.reloaded || outcome.pass.catalogueCopied) {
        CWinCCAlarmArray catalogue;
        catalogue.LoadFile(files, outcome.pass.project);
        catalogue.MergeFile(files, outcome.pass.project, true);
        outcome.catalogue = std::move(catalogue);
        outcome.check = ConfigCheck(files, configFile);
    }
    return outcome;
}

CMirroringJob::~CMirroringJob() {
    Stop();
    Join();
}

void CMirroringJob::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopped = true;
    m_finished.notify_all();
}

void CMirroringJob::Join() {
    if (m_worker.joinable()) m_worker.join();
}

void CMirroringJob::Start(CMorlecSettings settings, bool reloadAnyway) {
    if (m_bStarted) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped) return;
    }
    m_bStarted = true;
    m_worker = std::thread([this, settings = std::move(settings), reloadAnyway,
                            discarded = std::move(m_Discarded)]() mutable {
        discarded.RemoveAll();
        MirroringOutcome outcome;
        // A pass that could not finish (no memory for a catalogue) leaves nothing to swap
        // in; the next pass tries again.
        try {
            outcome = RunMirroringPass(std::move(settings), reloadAnyway, m_faults);
        } catch (const std::exception&) {
            outcome = MirroringOutcome{};
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcome = std::move(outcome);
        m_finished.notify_all();
    });
}

void CMirroringJob::Discard(CWinCCAlarmArray&& records) {
    m_Discarded = std::move(records);
}

std::optional<MirroringOutcome> CMirroringJob::TakeFinished() {
    std::optional<MirroringOutcome> outcome;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_outcome || m_bStopped) return std::nullopt;
        outcome = std::move(m_outcome);
        m_outcome.reset();
    }
    // The worker's last step was to hand over the outcome, so this join does not wait.
    m_worker.join();
    m_bStarted = false;
    return outcome;
}

void CMirroringJob::WaitFinished() {
    if (!m_bStarted) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_outcome.has_value() || m_bStopped; });
}
