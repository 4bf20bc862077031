/*
 * Stores two whole numbers per window and key in one section of a profile file. Reads and writes
 * each build a CProfile on the spot from the same members, so no value is cached here. Text from
 * the profile goes through ReadPair, which accepts it whole or not at all. Sizes and positions
 * differ only in the key's suffix and in the smallest number accepted.
 */
#include "config/windowsizes.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "config/profile.h"
#include "config/toolargereports.h"

namespace {

constexpr const char* kWindows = "Windows";
// Larger values are no size or place that a screen shows.
constexpr int kMaxPixels = 100000;

std::string KeyOf(const std::string& window) {
    return window + "Size";
}

std::string PosKeyOf(const std::string& window) {
    return window + "Pos";
}

// A whole number from min to kMaxPixels at the start of text, which is moved past it.
std::optional<int> TakeNumber(std::string_view& text, int min = 1) {
    int value = 0;
    // from_chars skips no leading blanks and takes no plus sign, but accepts a minus; a number too
    // big for int comes back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On failure text stays unmoved.
    if (error != std::errc() || value < min || value > kMaxPixels) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

// "<first>,<second>", each from min to kMaxPixels, and nothing else.
std::optional<std::pair<int, int>> ReadPair(std::string_view text, int min) {
    // "800,600" gives 800 and leaves ",600"; the comma goes, 600 follows and nothing remains.
    // "800,600x" fails because of the rest.
    const std::optional<int> first = TakeNumber(text, min);
    if (!first || text.empty() || text.front() != ',') return std::nullopt;
    text.remove_prefix(1);
    const std::optional<int> second = TakeNumber(text, min);
    if (!second || !text.empty()) return std::nullopt;
    return std::make_pair(*first, *second);
}

}  // namespace

// m_ownTooLarge is declared before m_tooLarge and so is built first; the reference could not be
// bound to its object otherwise.
CWindowSizes::CWindowSizes(IFsBackend& files, std::string configFile)
    : m_ownTooLarge(std::make_unique<CTooLargeReports>()),
      m_files(files),
      m_tooLarge(*m_ownTooLarge),
      m_strConfigFile(std::move(configFile)) {}

CWindowSizes::CWindowSizes(IFsBackend& files, std::string configFile, CTooLargeReports& tooLarge)
    : m_files(files), m_tooLarge(tooLarge), m_strConfigFile(std::move(configFile)) {}

// Defined here because the header only declares CTooLargeReports, and unique_ptr needs the full
// type to delete it.
CWindowSizes::~CWindowSizes() = default;

std::optional<WindowSize> CWindowSizes::Read(const std::string& window) const {
    const CProfile profile(m_files, m_strConfigFile, m_tooLarge);
    // The minimum of 1 turns down "0,600" as a size.
    const std::optional<std::pair<int, int>> size =
        ReadPair(profile.ReadString(kWindows, KeyOf(window), ""), 1);
    if (!size) return std::nullopt;
    return WindowSize{size->first, size->second};
}

std::optional<WindowPos> CWindowSizes::ReadPos(const std::string& window) const {
    const CProfile profile(m_files, m_strConfigFile, m_tooLarge);
    // Negative places are allowed, so "-1920,0" reads as x -1920, y 0.
    const std::optional<std::pair<int, int>> pos =
        ReadPair(profile.ReadString(kWindows, PosKeyOf(window), ""), -kMaxPixels);
    if (!pos) return std::nullopt;
    return WindowPos{pos->first, pos->second};
}

ConfigWriteResult CWindowSizes::WritePos(const std::string& window, const WindowPos& pos) {
    const CProfile profile(m_files, m_strConfigFile, m_tooLarge);
    const std::string value = std::to_string(pos.x) + "," + std::to_string(pos.y);
    std::string error;
    const bool written =
        profile.WriteString(kWindows, PosKeyOf(window), value.c_str(), nullptr, &error);
    // The error is passed on only on failure, which keeps it empty after a successful write.
    return {written, written ? std::string() : std::move(error)};
}

ConfigWriteResult CWindowSizes::Write(const std::string& window, const WindowSize& size) {
    const CProfile profile(m_files, m_strConfigFile, m_tooLarge);
    const std::string value = std::to_string(size.width) + "," + std::to_string(size.height);
    std::string error;
    const bool written =
        profile.WriteString(kWindows, KeyOf(window), value.c_str(), nullptr, &error);
    return {written, written ? std::string() : std::move(error)};
}
