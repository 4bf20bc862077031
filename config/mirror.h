#pragma once

// Partner file mirroring: on a redundant pair each station looks at the partner's copies of
// the configuration file and of the project's catalogue file (in the folder "CfgPath2") and
// takes over a copy that is newer than its own; the same pass notices a configuration file
// changed by anything but the program and has the settings read again.

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "lib/utils/utils.h"

// How often a pass does its work, in milliseconds.
inline constexpr uint32_t kMirrorInterval = 30000;
// A file counts as newer only when it is later than the other by more than this many seconds.
inline constexpr long kMirrorTolerance = 2;

// What the mirroring needs from the station that owns it. All calls are made on the thread
// that runs the pass (the window thread).
class CMirrorOwner {
public:
    virtual ~CMirrorOwner() = default;

    // Reads all settings again (which records the configuration file's time), refreshes the
    // controls bound to them and applies the project path anew.
    virtual void ReloadSettings() = 0;
    // The local catalogue file of the current "Project".
    virtual std::string GetCatalogueFile() const = 0;
    // Loads the catalogue file of "Project" again and merges its recipients.
    virtual void ReloadCatalogue() = 0;
    // One diagnostics line; dropped by the owner while diagnostics are off.
    virtual void WriteDiagnostics(const std::string& text) = 0;
};

// One pass, called at the start of every supervision tick. Does nothing until `timeout`
// expired, then arms it again with kMirrorInterval and compares the files. The settings are
// only read here; every reload goes through the owner.
//
// A local catalogue file that does not exist counts as older than the partner's, so a new
// station takes the partner's catalogue.
void MirrorPartnerFiles(CTimeout& timeout, const CMorlecSettings& settings, CMirrorOwner& owner);
