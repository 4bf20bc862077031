#include "config/mirror.h"

#include <ctime>
#include <optional>
#include <utility>

#include "platform/fs/fs.h"

namespace {

// Modification time of a file in whole seconds; nothing when its status cannot be read.
std::optional<std::time_t> FileTime(const std::string& path) {
    FsStatus status;
    if (FsStat(path, status) != 0) return std::nullopt;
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

// The owner of a pass that runs apart: it keeps the reloaded settings and the lines.
class CPassCollector : public CMirrorOwner {
public:
    CPassCollector(CMorlecSettings settings,
                   const std::function<std::string(const std::string&)>& catalogueFile)
        : m_settings(std::move(settings)), m_catalogueFile(catalogueFile) {}

    void ReloadSettings() override {
        m_settings.LoadSettings(true);
        m_result.reloaded = m_settings;
    }
    std::string GetCatalogueFile() const override {
        return m_catalogueFile(m_settings.m_strProject);
    }
    void ReloadCatalogue() override { m_result.catalogueCopied = true; }
    void WriteDiagnostics(const std::string& text) override {
        m_result.diagnostics.push_back(text);
    }

    const CMorlecSettings& Settings() const { return m_settings; }
    MirrorPassResult Take() {
        m_result.project = m_settings.m_strProject;
        return std::move(m_result);
    }

private:
    CMorlecSettings m_settings;
    const std::function<std::string(const std::string&)>& m_catalogueFile;
    MirrorPassResult m_result;
};

}  // namespace

bool MirrorDue(CTimeout& timeout) {
    if (!timeout.Expired()) return false;
    timeout.Set(kMirrorInterval);
    return true;
}

MirrorPassResult MirrorPartnerPass(
    CMorlecSettings settings, const std::function<std::string(const std::string&)>& catalogueFile) {
    CPassCollector collector(std::move(settings), catalogueFile);
    MirrorPass(collector.Settings(), collector);
    return collector.Take();
}

void MirrorPass(const CMorlecSettings& settings, CMirrorOwner& owner) {
    bool reload = false;
    // Without a configuration file of its own the station has nothing to compare with; it
    // takes over nothing, not even the catalogue.
    const std::string& configFile = settings.GetConfigFile();
    const std::optional<std::time_t> configTime = FileTime(configFile);
    if (!configTime) return;
    // A time later than the program's own last access: the file was changed from outside.
    if (IsNewer(*configTime, settings.m_tmConfigFile)) reload = true;

    const std::string partnerFolder = settings.m_strCfgPath2;
    if (!partnerFolder.empty()) {
        const std::string partnerConfig = PartnerFile(partnerFolder, configFile);
        if (UtilsFileExists(partnerConfig)) {
            const std::optional<std::time_t> partnerTime = FileTime(partnerConfig);
            // A failed copy is silent; the next pass tries again.
            if (partnerTime && IsNewer(*partnerTime, *configTime) &&
                UtilsCopyFile(partnerConfig, configFile)) {
                reload = true;
            }
        }
    }

    if (reload) owner.ReloadSettings();
    if (partnerFolder.empty()) return;

    // The catalogue file of the project as it is after a reload.
    const std::string catalogueFile = owner.GetCatalogueFile();
    const std::optional<std::time_t> catalogueTime = FileTime(catalogueFile);
    const std::string partnerCatalogue = PartnerFile(partnerFolder, catalogueFile);
    if (!UtilsFileExists(partnerCatalogue)) {
        owner.WriteDiagnostics(UtilsFormatText("Morlec: Second project file not found\r\n\t%s\n",
                                               partnerCatalogue.c_str()));
        return;
    }
    const std::optional<std::time_t> partnerTime = FileTime(partnerCatalogue);
    if (!partnerTime) return;
    if (catalogueTime && !IsNewer(*partnerTime, *catalogueTime)) return;

    owner.WriteDiagnostics(UtilsFormatText("Morlec: Copying project data from file\r\n\t%s\n",
                                           partnerCatalogue.c_str()));
    if (UtilsCopyFile(partnerCatalogue, catalogueFile)) {
        owner.ReloadCatalogue();
    } else {
        owner.WriteDiagnostics(UtilsFormatText("Morlec: Copying project data FAILED\r\n\t%s\n",
                                               partnerCatalogue.c_str()));
    }
}
