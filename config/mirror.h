#pragma once

// Partner file mirroring: on a redundant pair each station looks at the partner's copies of
// the configuration file and of the project's catalogue file (in the folder "CfgPath2") and
// takes over a copy that is newer than its own; the same pass notices a configuration file
// changed by anything but the program and has the settings read again.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "lib/utils/utils.h"

// How often a pass does its work, in milliseconds.
inline constexpr uint32_t kMirrorInterval = 30000;
// A file counts as newer only when it is later than the other by more than this many seconds.
inline constexpr long kMirrorTolerance = 2;

// What the mirroring needs from whoever runs a pass. All calls are made on the thread that
// runs the pass.
class IMirrorOwner {
public:
    virtual ~IMirrorOwner() = default;

    // Reads all settings again (which records the configuration file's time) into the
    // settings the pass was given, so that the catalogue of their project is compared next.
    virtual void ReloadSettings() = 0;
    // The local catalogue file of "Project" as the settings hold it now.
    virtual std::string GetCatalogueFile() const = 0;
    // The partner's catalogue file was copied over the local one: it is to be loaded again
    // and its recipients merged.
    virtual void ReloadCatalogue() = 0;
    // One diagnostics line; dropped by the owner while diagnostics are off.
    virtual void WriteDiagnostics(const std::string& text) = 0;
    // Whether the bytes of a partner's catalogue file read as a catalogue, and the largest
    // catalogue file that is read at all; a partner file that fails either is not taken.
    virtual bool IsCatalogueText(std::string_view bytes) const = 0;
    virtual uint64_t CatalogueMaxSize() const = 0;
};

// What a pass run apart from the owner knows of catalogue files: the file of a project and
// the two rules of IMirrorOwner.
struct MirrorCatalogueRules {
    std::function<std::string(const std::string&)> fileOf;
    std::function<bool(std::string_view)> isCatalogue;
    uint64_t maxSize = 0;
};

// Faults already reported, by file, each with the status the file had: a broken file is
// reported once, not at every pass; again when it changed, or when it was fine in between.
// The station keeps one across its passes; any thread may use it.
class CMirrorFaults {
public:
    // True when this fault of this file was not reported yet.
    bool FirstReport(IFsBackend& files, const std::string& path, const std::string& fault);
    void Forget(const std::string& path);

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_said;
};

// Whether a pass is due: false until `timeout` expired, then arms it again with
// kMirrorInterval and returns true.
bool MirrorDue(CTimeout& timeout);

// One pass: compares the files and asks the owner for every reload. The settings are only
// read here.
//
// A local catalogue file that does not exist counts as older than the partner's, so a new
// station takes the partner's catalogue. A file is taken over, and the local configuration
// read again, only when it reads as a valid file of its kind: a regular file within the size
// limit of its reader, that did not change while it was read and whose content parses.
// Otherwise the station keeps what it has and says so in one diagnostics line, once for each
// fault of a file.
void MirrorPass(const CMorlecSettings& settings, IMirrorOwner& owner, CMirrorFaults& faults);

// What one pass found and did, for a pass that runs apart from the settings' owner.
struct MirrorPassResult {
    // The settings read again from the configuration file; nothing while it was unchanged.
    std::optional<CMorlecSettings> reloaded;
    // The project whose catalogue file was compared: that of the reloaded settings, else
    // that of the settings handed in.
    std::string project;
    // Whether the partner's catalogue file now stands in the local one's place.
    bool catalogueCopied = false;
    // The diagnostics lines in the order the pass wrote them.
    std::vector<std::string> diagnostics;
};

// MirrorPass over a copy of the settings, without an owner: settings are reloaded into the
// result, `catalogue` names the local catalogue file of a project and its rules. Touches nothing
// but the files and its own arguments, so any thread may run it.
MirrorPassResult MirrorPartnerPass(CMorlecSettings settings, const MirrorCatalogueRules& catalogue,
                                   CMirrorFaults& faults);
