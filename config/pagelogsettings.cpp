#include "config/pagelogsettings.h"

#include <charconv>
#include <string_view>

#include "config/profile.h"

namespace {

// The value of key as a whole decimal number from 1 to max; the default, with a note, for
// anything else. A missing key gives the default without one.
int32_t ReadCount(const CProfile& profile, const char* key, int32_t max, int32_t defaultValue,
                  const char* unit, std::vector<std::string>* notes) {
    // A text no value can be, so a key that is missing is told from one that is empty.
    constexpr const char* kMissing = "\x01";
    const std::string value = profile.ReadString(PageLogSettings::kSection, key, kMissing);
    if (value == kMissing) return defaultValue;
    int32_t number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (!value.empty() && error == std::errc() && stop == end && number >= 1 && number <= max) {
        return number;
    }
    if (notes != nullptr) {
        notes->push_back("Morlec: " + profile.GetFileName() + ": [" + PageLogSettings::kSection +
                         "] " + key + "=\"" + value + "\" is no whole number of 1 to " +
                         std::to_string(max) + " " + unit + "; " + std::to_string(defaultValue) +
                         " " + unit + " are used\n");
    }
    return defaultValue;
}

}  // namespace

PageLogSettings PageLogSettings::Read(IFsBackend& files, const std::string& configFile,
                                      CTooLargeReports& tooLarge, std::vector<std::string>* notes) {
    const CProfile profile(files, configFile, tooLarge);
    PageLogSettings settings;
    settings.keepDays =
        ReadCount(profile, kKeepDaysKey, kMaxKeepDays, kDefaultKeepDays, "days", notes);
    settings.maxSizeMB =
        ReadCount(profile, kMaxSizeKey, kMaxMaxSizeMB, kDefaultMaxSizeMB, "MB", notes);
    return settings;
}
