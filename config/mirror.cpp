#include "config/mirror.h"

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/profilefile.h"
#include "lib/utils/checkedcopy.h"
#include "platform/fs/fs.h"

bool CMirrorFaults::FirstReport(IFsBackend& files, const std::string& path,
                                const std::string& fault) {
    FsStatus status;
    std::string key = fault;
    if (FsStat(files, path, status) == 0) {
        key += ":" + std::to_string(status.size) + ":" + std::to_string(status.modified.tv_sec) +
               "." + std::to_string(status.modified.tv_nsec) + ":" + std::to_string(status.inode);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string& said = m_said[path];
    if (said == key) return false;
    said = std::move(key);
    return true;
}

void CMirrorFaults::Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_said.erase(path);
}

namespace {

// Modification time of a file in whole seconds; nothing when its status cannot be read.
std::optional<std::time_t> FileTime(IFsBackend& files, const std::string& path) {
    FsStatus status;
    if (FsStat(files, path, status) != 0) return std::nullopt;
    return status.modified.tv_sec;
}

// Newer means later than the other time by more than the tolerance, so that file systems
// that keep times in two-second steps do not make equal files look different.
bool IsNewer(std::time_t time, std::time_t than) {
    return time > than + kMirrorTolerance;
}

// The partner's file of the same name as a local file.
std::string PartnerFile(const std::string& partnerFolder, const std::string& localFile) {
    return UtilsAppendPath(partnerFolder, UtilsGetFileName(localFile));
}

// The lines of a file that is not taken: the fault, then the file's path.
constexpr const char* kLocalConfigRefused =
    "Morlec: Configuration file not read again (%s), the settings are kept\r\n\t%s\n";
constexpr const char* kPartnerConfigRefused =
    "Morlec: Second configuration file refused (%s), the local one is kept\r\n\t%s\n";
constexpr const char* kPartnerCatalogueRefused =
    "Morlec: Second project file refused (%s), the local one is kept\r\n\t%s\n";

void ReportOnce(IFsBackend& files, CMirrorFaults& faults, IMirrorOwner& owner, const char* format,
                const std::string& path, const std::string& fault) {
    if (!faults.FirstReport(files, path, fault)) return;
    owner.WriteDiagnostics(UtilsFormatText(format, fault.c_str(), path.c_str()));
}

// The owner of a pass that runs apart: it keeps the reloaded settings and the lines.
class CPassCollector : public IMirrorOwner {
public:
    CPassCollector(CMorlecSettings settings, const MirrorCatalogueRules& catalogue)
        : m_settings(std::move(settings)), m_catalogue(catalogue) {}

    void ReloadSettings() override {
        m_settings.LoadSettings(true);
        m_result.reloaded = m_settings;
    }
    std::string GetCatalogueFile() const override {
        return m_catalogue.fileOf(m_settings.m_strProject);
    }
    void ReloadCatalogue() override { m_result.catalogueCopied = true; }
    void WriteDiagnostics(const std::string& text) override {
        m_result.diagnostics.push_back(text);
    }
    bool IsCatalogueText(std::string_view bytes) const override {
        return m_catalogue.isCatalogue(bytes);
    }
    uint64_t CatalogueMaxSize() const override { return m_catalogue.maxSize; }

    const CMorlecSettings& Settings() const { return m_settings; }
    MirrorPassResult Take() {
        m_result.project = m_settings.m_strProject;
        return std::move(m_result);
    }

private:
    CMorlecSettings m_settings;
    const MirrorCatalogueRules& m_catalogue;
    MirrorPassResult m_result;
};

}  // namespace

bool MirrorDue(CTimeout& timeout) {
    if (!timeout.Expired()) return false;
    timeout.Set(kMirrorInterval);
    return true;
}

MirrorPassResult MirrorPartnerPass(CMorlecSettings settings, const MirrorCatalogueRules& catalogue,
                                   CMirrorFaults& faults) {
    CPassCollector collector(std::move(settings), catalogue);
    MirrorPass(collector.Settings(), collector, faults);
    return collector.Take();
}

void MirrorPass(const CMorlecSettings& settings, IMirrorOwner& owner, CMirrorFaults& faults) {
    IFsBackend& files = settings.Files();
    bool reload = false;
    // Without a configuration file of its own the station has nothing to compare with; it
    // takes over nothing, not even the catalogue.
    const std::string& configFile = settings.GetConfigFile();
    const std::optional<std::time_t> configTime = FileTime(files, configFile);
    if (!configTime) return;
    // A time later than the program's own last access: the file was changed from outside.
    // Settings are read again only from a file that reads as a configuration file; one that
    // became a folder, empty, garbage or too large would give every setting its default.
    if (IsNewer(*configTime, settings.m_tmConfigFile)) {
        const std::string fault = CMorlecSettings::ConfigurationFault(files, configFile);
        if (fault.empty()) {
            reload = true;
            faults.Forget(configFile);
        } else {
            ReportOnce(files, faults, owner, kLocalConfigRefused, configFile, fault);
        }
    }

    const std::string partnerFolder = settings.m_strCfgPath2;
    if (!partnerFolder.empty()) {
        const std::string partnerConfig = PartnerFile(partnerFolder, configFile);
        if (UtilsFileExists(files, partnerConfig)) {
            const std::optional<std::time_t> partnerTime = FileTime(files, partnerConfig);
            if (partnerTime && IsNewer(*partnerTime, *configTime)) {
                const UtilsCopyOutcome copy =
                    UtilsCopyFileChecked(files, partnerConfig, configFile, kProfileMaxSize,
                                         &CMorlecSettings::IsConfigurationText);
                if (copy == UtilsCopyOutcome::kCopied) {
                    reload = true;
                    faults.Forget(partnerConfig);
                    faults.Forget(configFile);
                } else if (copy != UtilsCopyOutcome::kNotWritten) {
                    // A file that cannot be written here is silent; the next pass tries again.
                    ReportOnce(files, faults, owner, kPartnerConfigRefused, partnerConfig,
                               UtilsCopyOutcomeText(copy, kProfileMaxSize));
                }
            }
        }
    }

    if (reload) owner.ReloadSettings();
    if (partnerFolder.empty()) return;

    // The catalogue file of the project as it is after a reload.
    const std::string catalogueFile = owner.GetCatalogueFile();
    const std::optional<std::time_t> catalogueTime = FileTime(files, catalogueFile);
    const std::string partnerCatalogue = PartnerFile(partnerFolder, catalogueFile);
    if (!UtilsFileExists(files, partnerCatalogue)) {
        owner.WriteDiagnostics(UtilsFormatText("Morlec: Second project file not found\r\n\t%s\n",
                                               partnerCatalogue.c_str()));
        return;
    }
    const std::optional<std::time_t> partnerTime = FileTime(files, partnerCatalogue);
    if (!partnerTime) return;
    if (catalogueTime && !IsNewer(*partnerTime, *catalogueTime)) return;

    // Only a regular file of a catalogue's size that reads as a catalogue and did not change
    // while it was read takes the local file's place.
    const uint64_t maxSize = owner.CatalogueMaxSize();
    const UtilsCopyOutcome copy = UtilsCopyFileChecked(
        files, partnerCatalogue, catalogueFile, maxSize,
        [&owner](std::string_view bytes) { return owner.IsCatalogueText(bytes); });
    switch (copy) {
        case UtilsCopyOutcome::kCopied:
            faults.Forget(partnerCatalogue);
            owner.WriteDiagnostics(UtilsFormatText(
                "Morlec: Copying project data from file\r\n\t%s\n", partnerCatalogue.c_str()));
            owner.ReloadCatalogue();
            break;
        case UtilsCopyOutcome::kUnreadable:
        case UtilsCopyOutcome::kNotWritten:
            owner.WriteDiagnostics(UtilsFormatText(
                "Morlec: Copying project data from file\r\n\t%s\n", partnerCatalogue.c_str()));
            owner.WriteDiagnostics(UtilsFormatText("Morlec: Copying project data FAILED\r\n\t%s\n",
                                                   partnerCatalogue.c_str()));
            break;
        default:
            ReportOnce(files, faults, owner, kPartnerCatalogueRefused, partnerCatalogue,
                       UtilsCopyOutcomeText(copy, maxSize));
            break;
    }
}
