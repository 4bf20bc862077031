#include "config/profile.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "config/profilefile.h"
#include "config/profiletext.h"
#include "config/toolargereports.h"
#include "lib/utils/atomicfile.h"
#include "lib/utils/folderlock.h"
#include "lib/utils/utils.h"
#include "platform/fs/fs.h"
#include "platform/process/programpath.h"
#include "platform/trace/devtrace.h"

namespace {

// A value is read into a buffer of this size first, and into the large one when it may not
// have fitted; what does not fit the large buffer is cut off.
constexpr size_t kShortBuffer = 2048;
constexpr size_t kLongBuffer = 60000;
constexpr size_t kReadMargin = 20;

std::string TooLargeText() {
    return "larger than " + std::to_string(kProfileMaxSize) + " bytes";
}

// Says once that a file is refused as too large, not at every one of the reads that
// loading the settings makes; the file is named again once it has changed.
void ReportTooLarge(IFsBackend& files, CTooLargeReports& reports, const std::string& fileName) {
    FsStatus status;
    if (FsStat(files, fileName, status) != 0) return;
    if (!reports.FirstReport(fileName, status)) return;
    DevTrace("Reading %s refused: %s, the defaults are used\n", fileName.c_str(),
             TooLargeText().c_str());
}

std::optional<std::string> FindInFile(IFsBackend& files, CTooLargeReports& reports,
                                      const std::string& fileName, const std::string& section,
                                      const std::string& key) {
    if (!ProfileIsValidSection(section) || !ProfileIsValidKey(key)) return std::nullopt;
    std::string content;
    const ProfileFileState state = ProfileReadFile(files, fileName, content);
    if (state == ProfileFileState::kTooLarge) ReportTooLarge(files, reports, fileName);
    if (state != ProfileFileState::kRead) return std::nullopt;
    return ProfileFindValue(content, section, key);
}

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

bool WriteFailed(std::string* error, const std::string& fileName, const std::string& reason) {
    const std::string line = "Writing " + fileName + " failed: " + reason;
    DevTrace("%s\n", line.c_str());
    if (error) *error = line;
    return false;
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

CProfile::CProfile(IFsBackend& files)
    : CProfile(files, UtilsChangeExtension(PlatformProgramPath(), "cfg")) {}

CProfile::CProfile(IFsBackend& files, std::string fileName)
    : m_ownReports(std::make_unique<CTooLargeReports>()),
      m_files(&files),
      m_reports(m_ownReports.get()),
      m_strFileName(std::move(fileName)) {}

CProfile::CProfile(IFsBackend& files, std::string fileName, CTooLargeReports& reports)
    : m_files(&files), m_reports(&reports), m_strFileName(std::move(fileName)) {}

CProfile::~CProfile() = default;

std::string CProfile::Fetch(const std::string& section, const std::string& key,
                            const std::string& defaultText, size_t bufferSize) const {
    std::string text =
        FindInFile(*m_files, *m_reports, m_strFileName, section, key).value_or(defaultText);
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
    std::optional<std::string> text = FindInFile(*m_files, *m_reports, m_strFileName, section, key);
    return text ? LeadingNumber(*text) : defaultValue;
}

bool CProfile::WriteString(const std::string& section, const std::string& key, const char* value,
                           const char* defaultValue, std::string* error) const {
    if (!ProfileIsValidSection(section) || !ProfileIsValidKey(key)) return false;
    if (value && defaultValue && std::strcmp(value, defaultValue) == 0) value = nullptr;
    std::optional<std::string> line;
    if (value) {
        line = value;
        for (char& c : *line) {
            if (c == '\r' || c == '\n') c = ' ';
        }
    }

    // A profile that is a symbolic link is changed where the link points, and the folder
    // locked is the one the file is replaced in.
    const std::optional<std::string> target = UtilsResolveLinks(*m_files, m_strFileName);
    if (!target) return WriteFailed(error, m_strFileName, ErrorText(errno));
    // Reading, editing and replacing the file is one step for every writer of a profile in
    // that folder, in this process or another; two writers could otherwise both read the
    // old file and the second replacement would drop the first one's key.
    CUtilsFolderLock lock(*m_files, *target);
    if (lock.Error() != 0) return WriteFailed(error, m_strFileName, ErrorText(lock.Error()));

    std::string content;
    int readError = 0;
    const ProfileFileState state = ProfileReadFile(*m_files, *target, content, &readError);
    if (state == ProfileFileState::kUnreadable)
        return WriteFailed(error, m_strFileName,
                           readError != 0 ? ErrorText(readError) : "not a regular file");
    if (state == ProfileFileState::kTooLarge)
        return WriteFailed(error, m_strFileName, TooLargeText());
    std::string edited = ProfileEditEntry(content, section, key, line);
    // Nothing to change (an absent key removed, a value written again): the file stays as
    // it is, and a missing file is not created for nothing.
    if (state == ProfileFileState::kRead && edited == content) return true;
    if (state == ProfileFileState::kMissing && edited.empty()) return true;
    std::string reason;
    if (!UtilsReplaceFile(*m_files, *target, edited, &reason))
        return WriteFailed(error, m_strFileName, reason);
    return true;
}
