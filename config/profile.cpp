#include "config/profile.h"

#include <cstring>
#include <limits>
#include <optional>

#include "config/profilefile.h"
#include "config/profiletext.h"
#include "lib/utils/atomicfile.h"
#include "lib/utils/utils.h"
#include "platform/process/programpath.h"

namespace {

// A value is read into a buffer of this size first, and into the large one when it may not
// have fitted; what does not fit the large buffer is cut off.
constexpr size_t kShortBuffer = 2048;
constexpr size_t kLongBuffer = 60000;
constexpr size_t kReadMargin = 20;

std::optional<std::string> FindInFile(const std::string& fileName, const std::string& section,
                                      const std::string& key) {
    if (!ProfileIsValidSection(section) || !ProfileIsValidKey(key)) return std::nullopt;
    std::string content;
    if (ProfileReadFile(fileName, content) != ProfileFileState::Read) return std::nullopt;
    return ProfileFindValue(content, section, key);
}

// Leading signed decimal number of text, 0 when there is none; saturates at the 32-bit limits.
int32_t LeadingNumber(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t number = 0;
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > limit) number = limit;
    }
    return static_cast<int32_t>(negative ? -number : number);
}

}  // namespace

CProfile::CProfile() : m_strFileName(UtilsChangeExtension(PlatformProgramPath(), "cfg")) {}

CProfile::CProfile(std::string fileName) : m_strFileName(std::move(fileName)) {}

CProfile::~CProfile() = default;

std::string CProfile::Fetch(const std::string& section, const std::string& key,
                            const std::string& defaultText, size_t bufferSize) const {
    std::string text = FindInFile(m_strFileName, section, key).value_or(defaultText);
    if (text.size() > bufferSize - 1) text.resize(bufferSize - 1);
    return text;
}

std::string CProfile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultText) const {
    std::string text = Fetch(section, key, defaultText, kShortBuffer);
    if (text.size() + kReadMargin > kShortBuffer - 1)
        text = Fetch(section, key, defaultText, kLongBuffer);
    return text;
}

int32_t CProfile::ReadInt(const std::string& section, const std::string& key,
                          int32_t defaultValue) const {
    std::optional<std::string> text = FindInFile(m_strFileName, section, key);
    return text ? LeadingNumber(*text) : defaultValue;
}

bool CProfile::WriteString(const std::string& section, const std::string& key, const char* value,
                           const char* defaultValue) const {
    if (!ProfileIsValidSection(section) || !ProfileIsValidKey(key)) return false;
    if (value && defaultValue && std::strcmp(value, defaultValue) == 0) value = nullptr;
    std::optional<std::string> line;
    if (value) {
        line = value;
        for (char& c : *line) {
            if (c == '\r' || c == '\n') c = ' ';
        }
    }

    std::string content;
    ProfileFileState state = ProfileReadFile(m_strFileName, content);
    if (state == ProfileFileState::Unreadable) return false;
    std::string edited = ProfileEditEntry(content, section, key, line);
    // Nothing to change (an absent key removed, a value written again): the file stays as
    // it is, and a missing file is not created for nothing.
    if (state == ProfileFileState::Read && edited == content) return true;
    if (state == ProfileFileState::Missing && edited.empty()) return true;
    return UtilsReplaceFile(m_strFileName, edited);
}
