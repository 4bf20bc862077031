#include "config/windowsizes.h"

#include <charconv>
#include <utility>

#include "config/profile.h"
#include "config/toolargereports.h"

namespace {

constexpr const char* kWindows = "Windows";
// Larger values are no size that a screen shows.
constexpr int kMaxPixels = 100000;

std::string KeyOf(const std::string& window) {
    return window + "Size";
}

// A whole number from 1 to kMaxPixels at the start of text, which is moved past it.
std::optional<int> TakeNumber(std::string_view& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < 1 || value > kMaxPixels) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

}  // namespace

CWindowSizes::CWindowSizes(IFsBackend& files, std::string configFile)
    : m_ownTooLarge(std::make_unique<CTooLargeReports>()),
      m_files(files),
      m_tooLarge(*m_ownTooLarge),
      m_strConfigFile(std::move(configFile)) {}

CWindowSizes::CWindowSizes(IFsBackend& files, std::string configFile, CTooLargeReports& tooLarge)
    : m_files(files), m_tooLarge(tooLarge), m_strConfigFile(std::move(configFile)) {}

CWindowSizes::~CWindowSizes() = default;

std::optional<WindowSize> CWindowSizes::Read(const std::string& window) const {
    const CProfile profile(m_files, m_strConfigFile, m_tooLarge);
    const std::string value = profile.ReadString(kWindows, KeyOf(window), "");
    std::string_view text = value;
    const std::optional<int> width = TakeNumber(text);
    if (!width || text.empty() || text.front() != ',') return std::nullopt;
    text.remove_prefix(1);
    const std::optional<int> height = TakeNumber(text);
    if (!height || !text.empty()) return std::nullopt;
    return WindowSize{*width, *height};
}

ConfigWriteResult CWindowSizes::Write(const std::string& window, const WindowSize& size) {
    const CProfile profile(m_files, m_strConfigFile, m_tooLarge);
    const std::string value = std::to_string(size.width) + "," + std::to_string(size.height);
    std::string error;
    const bool written =
        profile.WriteString(kWindows, KeyOf(window), value.c_str(), nullptr, &error);
    return {written, written ? std::string() : std::move(error)};
}
