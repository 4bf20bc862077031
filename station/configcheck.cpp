#include "station/configcheck.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/pagelogsettings.h"
#include "config/profilefile.h"
#include "config/profiletext.h"
#include "lib/utils/diagnostics.h"
#include "lib/utils/utils.h"
#include "pager/targetlist.h"
#include "platform/fs/fs.h"
#include "platform/text/latin1.h"
#include "wincc/winccalarmarray.h"

namespace {

// What a key of a profile file takes.
enum class ValueKind {
    kText,       // any text of one line
    kNumber,     // a whole number from min to max, as the window's lists take them
    kFlag,       // 0 or 1
    kTextBlock,  // "<automatisch>", or text block numbers 1 to 16 separated by ";"
    kCount,      // a whole number from min to max, else the default (the page log's limits)
    kSize,       // "<width>,<height>" in pixels, as a window's kept size
    kPos,        // "<x>,<y>" in pixels, as a window's kept place
};

struct KeyRule {
    const char* key;
    ValueKind kind;
    int32_t min = 0;
    int32_t max = 0;
    // kCount: the value used instead, and its unit.
    int32_t fallback = 0;
    const char* unit = "";
};

struct SectionRule {
    const char* name;
    std::vector<KeyRule> keys;
};

// The longest value a text setting reads whole; what lies beyond is cut off.
constexpr size_t kLongestValue = 59999;
// Larger values are no size that a screen shows; CWindowSizes takes the same.
constexpr int32_t kMaxPixels = 100000;
constexpr int32_t kLastTextBlock = 16;
// A configuration file's text that holds bytes beyond this is quoted shortened.
constexpr size_t kShownBytes = 40;

const std::vector<SectionRule>& ConfigurationSections() {
    static const std::vector<SectionRule> sections = {
        {"Settings",
         {{"Project", ValueKind::kText},
          {"HandleSigning", ValueKind::kNumber, 0, 3},
          {"HandleGoing", ValueKind::kNumber, 0, 2},
          {"SignTavrixToCC", ValueKind::kFlag},
          {"UseMessagePriority", ValueKind::kFlag},
          {"TxtComming", ValueKind::kText},
          {"TxtSigned", ValueKind::kText},
          {"TxtGoing", ValueKind::kText},
          {"DefaultTarget", ValueKind::kText},
          {"OnCloseAction", ValueKind::kNumber, 0, 2},
          {"SendAllMessages", ValueKind::kFlag},
          {"TextBlock", ValueKind::kTextBlock},
          {"TargetBlock", ValueKind::kNumber, 0, 10},
          {"ValueField", ValueKind::kText},
          {"TerminateOnShutdown", ValueKind::kFlag},
          {"ExitTavrixOnClose", ValueKind::kFlag}}},
        {"Preselect",
         {{"FilterNumber", ValueKind::kText},
          {"FilterText", ValueKind::kText},
          {"FilterClass", ValueKind::kText}}},
        {PageLogSettings::kSection,
         {{PageLogSettings::kKeepDaysKey, ValueKind::kCount, 1, PageLogSettings::kMaxKeepDays,
           PageLogSettings::kDefaultKeepDays, "days"},
          {PageLogSettings::kMaxSizeKey, ValueKind::kCount, 1, PageLogSettings::kMaxMaxSizeMB,
           PageLogSettings::kDefaultMaxSizeMB, "MB"}}},
        // The windows whose sizes the main window keeps (CMorlecDlg::RunRemembered).
        {"Windows",
         {{"PreselectSize", ValueKind::kSize},
          {"AssignSize", ValueKind::kSize},
          {"DiagnosticsSize", ValueKind::kSize},
          {"MainPos", ValueKind::kPos},
          {"PreselectPos", ValueKind::kPos},
          {"AssignPos", ValueKind::kPos},
          {"DiagnosticsPos", ValueKind::kPos}}},
    };
    return sections;
}

const std::vector<SectionRule>& RedundancySections() {
    static const std::vector<SectionRule> sections = {
        {"Redundancy", {{"CfgPath2", ValueKind::kText}}}};
    return sections;
}

// A text of the file as a finding quotes it: at most kShownBytes, a control character as '?',
// so that one finding stays one line whatever the file holds.
std::string Shown(std::string_view text) {
    std::string shown(text.substr(0, kShownBytes));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (text.size() > kShownBytes) shown += "...";
    return shown;
}

// The value as the profile reads it: one enclosing pair of quotation marks removed.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The number a value begins with, as the settings read a number: 0 when it begins with none.
int64_t LeadingNumber(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > INT32_MAX) number = INT64_C(1) + INT32_MAX;
    }
    if (negative) number = -number;
    if (number > INT32_MAX) return INT32_MAX;
    if (number < INT32_MIN) return INT32_MIN;
    return number;
}

// A whole decimal number and nothing else; a leading '+' only where its reader takes one (the
// settings do, the page log's limits and the window sizes do not).
std::optional<int64_t> WholeNumber(std::string_view text, bool plus = false) {
    if (plus && !text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

std::string Range(int32_t min, int32_t max) {
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

// Why a value is outside what its key takes; empty when it is not.
std::string ValueFault(const KeyRule& rule, std::string_view value) {
    switch (rule.kind) {
        case ValueKind::kText:
            if (value.size() > kLongestValue)
                return "longer than " + std::to_string(kLongestValue) +
                       " characters; the rest is cut off";
            return {};
        case ValueKind::kNumber: {
            const std::optional<int64_t> number = WholeNumber(value, true);
            if (number && *number >= rule.min && *number <= rule.max) return {};
            std::string fault = "not " + Range(rule.min, rule.max);
            if (!number) fault += "; it reads as " + std::to_string(LeadingNumber(value));
            return fault;
        }
        case ValueKind::kFlag: {
            const std::optional<int64_t> number = WholeNumber(value, true);
            if (number && (*number == 0 || *number == 1)) return {};
            return std::string("not 0 or 1; it reads as ") +
                   (LeadingNumber(value) != 0 ? "1 (on)" : "0 (off)");
        }
        case ValueKind::kTextBlock: {
            if (value.empty() || value == "<automatisch>") return {};
            CStringArray fields;
            UtilsSplit(std::string(value), fields, ';', true);
            for (const std::string& field : fields) {
                if (field.empty()) continue;
                // Read as the import reads it: digits only, with automatic base.
                const int32_t block = UtilsIsDigits(field) ? UtilsTextToLong(field, 0) : 0;
                if (block < 1 || block > kLastTextBlock)
                    return "\"" + Shown(field) + "\" is no text block from 1 to " +
                           std::to_string(kLastTextBlock) +
                           "; it is left out (no valid block at all means every block)";
            }
            return {};
        }
        case ValueKind::kCount: {
            const std::optional<int64_t> number = WholeNumber(value);
            if (number && *number >= rule.min && *number <= rule.max) return {};
            return "not " + Range(rule.min, rule.max) + " " + rule.unit + "; " +
                   std::to_string(rule.fallback) + " " + rule.unit + " are used";
        }
        case ValueKind::kSize: {
            const size_t comma = value.find(',');
            const std::optional<int64_t> width = comma == std::string_view::npos
                                                     ? std::nullopt
                                                     : WholeNumber(value.substr(0, comma));
            const std::optional<int64_t> height = comma == std::string_view::npos
                                                      ? std::nullopt
                                                      : WholeNumber(value.substr(comma + 1));
            const auto fits = [](const std::optional<int64_t>& n) {
                return n && *n >= 1 && *n <= kMaxPixels;
            };
            if (fits(width) && fits(height)) return {};
            return "not <width>,<height> of 1 to " + std::to_string(kMaxPixels) +
                   " pixels each; the window opens at its own size";
        }
        case ValueKind::kPos: {
            const size_t comma = value.find(',');
            const std::optional<int64_t> x = comma == std::string_view::npos
                                                 ? std::nullopt
                                                 : WholeNumber(value.substr(0, comma));
            const std::optional<int64_t> y = comma == std::string_view::npos
                                                 ? std::nullopt
                                                 : WholeNumber(value.substr(comma + 1));
            const auto fits = [](const std::optional<int64_t>& n) {
                return n && *n >= -kMaxPixels && *n <= kMaxPixels;
            };
            if (fits(x) && fits(y)) return {};
            return "not <x>,<y> of -" + std::to_string(kMaxPixels) + " to " +
                   std::to_string(kMaxPixels) + " pixels each; the window opens where the " +
                   "program puts it";
        }
    }
    return {};
}

const SectionRule* FindSection(const std::vector<SectionRule>& sections, std::string_view name) {
    for (const SectionRule& section : sections) {
        if (ProfileNamesEqual(section.name, name)) return &section;
    }
    return nullptr;
}

const KeyRule* FindKey(const SectionRule& section, std::string_view key) {
    for (const KeyRule& rule : section.keys) {
        if (ProfileNamesEqual(rule.key, key)) return &rule;
    }
    return nullptr;
}

// Calls line(number, text) for every line of a catalogue file that is not empty, its lines
// ended as the catalogue's reader ends them: CR LF, a CR or an LF alone, a form feed.
template <class Line>
void ForEachCatalogueLine(const std::string& content, Line line) {
    size_t number = 0;
    size_t begin = 0;
    while (begin < content.size()) {
        size_t end = content.find_first_of("\r\n\f", begin);
        size_t next;
        if (end == std::string::npos) {
            end = next = content.size();
        } else if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') {
            next = end + 2;
        } else {
            next = end + 1;
        }
        ++number;
        // An empty line carries nothing that could be lost.
        if (end > begin) line(number, content.substr(begin, end - begin));
        begin = next;
    }
}

// A recipient the catalogue names: the line of its first record and how many records name it.
struct NamedRecipient {
    std::string name;
    size_t line = 0;
    size_t records = 0;
};

// The recipients of the catalogue's records in the order of their first records.
std::vector<NamedRecipient> CatalogueRecipients(const std::string& content) {
    std::vector<NamedRecipient> named;
    std::unordered_map<std::string, size_t> index;
    ForEachCatalogueLine(content, [&](size_t number, const std::string& line) {
        std::string target = CWinCCAlarmArray::CatalogueLineTarget(line);
        if (target.empty()) return;
        auto [at, added] = index.emplace(target, named.size());
        if (added) named.push_back({std::move(target), number, 0});
        ++named[at->second].records;
    });
    return named;
}

// The names a page may go to: the table's entries as given and without their shift numbers.
using KnownNames = std::unordered_set<std::string>;
KnownNames KnownRecipients(const std::string& table) {
    KnownNames known;
    for (std::string& name : PagerTargetTableEntries(table)) known.insert(std::move(name));
    for (std::string& name : PagerParseTargetTable(table)) known.insert(std::move(name));
    return known;
}

bool IsKnown(const KnownNames& known, const std::string& name) {
    return known.count(name) != 0;
}

// Collects the findings of one file, up to kConfigCheckMaxFindings, and counts the rest.
class CFindings {
public:
    CFindings(std::vector<ConfigFinding>& out, std::string fileName)
        : m_out(out), m_fileName(std::move(fileName)) {}

    void AtLine(size_t line, std::string what) { Add({m_fileName, line, std::move(what)}); }
    // The count of the findings that were not listed.
    void Close() {
        if (m_dropped == 0) return;
        m_out.push_back(
            {m_fileName, 0, std::to_string(m_dropped) + " more findings are not listed"});
    }

private:
    void Add(ConfigFinding finding) {
        if (m_listed < kConfigCheckMaxFindings) {
            m_out.push_back(std::move(finding));
            ++m_listed;
        } else {
            ++m_dropped;
        }
    }

    std::vector<ConfigFinding>& m_out;
    std::string m_fileName;
    size_t m_listed = 0;
    size_t m_dropped = 0;
};

// A key seen in the first section of its name: where it stood.
struct SeenKey {
    std::string name;
    size_t line;
};

struct SeenSection {
    std::string name;
    size_t line;
    std::vector<SeenKey> keys;
};

enum class ReadState { kRead, kMissing, kUnreadable };

// Reads a whole file of at most maxSize bytes into content: only a regular file, opened
// without waiting, so a FIFO or device in its place never holds the check; a file that grows
// while it is read is held to the same limit. why receives the reason it is unreadable.
ReadState ReadBounded(IFsBackend& files, const std::string& path, uint64_t maxSize,
                      const char* kind, std::string& content, std::string& why) {
    content.clear();
    std::unique_ptr<IFsReader> file;
    if (const int error = FsOpenRead(files, path, file); error != 0) {
        if (error == ENOENT) return ReadState::kMissing;
        why = "cannot be opened: " + std::generic_category().message(error);
        return ReadState::kUnreadable;
    }
    FsStatus status;
    if (const int error = file->Status(status); error != 0) {
        why = "cannot be read: " + std::generic_category().message(error);
        return ReadState::kUnreadable;
    }
    if (status.kind == FsKind::kFolder) {
        why = "is a folder, not a " + std::string(kind);
        return ReadState::kUnreadable;
    }
    if (status.kind != FsKind::kRegular) {
        why = "is no regular file (a FIFO, a device or a socket), not a " + std::string(kind);
        return ReadState::kUnreadable;
    }
    const std::string tooLarge = "has more than the " + std::to_string(maxSize) + " bytes a " +
                                 kind + " may have; the station reads nothing from it";
    if (status.size > maxSize) {
        why = tooLarge;
        return ReadState::kUnreadable;
    }
    content.reserve(static_cast<size_t>(status.size));
    // Pieces of at most 1 MiB; a small file takes one piece and one more read for its end.
    constexpr uint64_t kPiece = 1 << 20;
    std::string buffer(static_cast<size_t>(std::min(status.size + 1, kPiece)), '\0');
    for (;;) {
        size_t got = 0;
        if (const int error = file->Read(buffer.data(), buffer.size(), got); error != 0) {
            content.clear();
            why = "cannot be read: " + std::generic_category().message(error);
            return ReadState::kUnreadable;
        }
        if (got == 0) break;
        content.append(buffer, 0, got);
        if (content.size() > maxSize) {
            content.clear();
            why = tooLarge;
            return ReadState::kUnreadable;
        }
    }
    if (content.find('\0') != std::string::npos) {
        content.clear();
        why = "holds zero bytes: it is no text file, not a " + std::string(kind);
        return ReadState::kUnreadable;
    }
    return ReadState::kRead;
}

}  // namespace

std::string ConfigFinding::Text() const {
    if (line == 0) return file + ": " + what;
    return file + ":" + std::to_string(line) + ": " + what;
}

int ConfigCheckReport::ExitCode() const {
    if (!unreadable.empty()) return 2;
    return findings.empty() ? 0 : 1;
}

std::vector<std::string> ConfigCheckReport::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(unreadable.size() + findings.size());
    for (const ConfigFinding& finding : unreadable) lines.push_back(finding.Text());
    for (const ConfigFinding& finding : findings) lines.push_back(finding.Text());
    return lines;
}

std::string ConfigCheckReport::Summary() const {
    std::string summary = "morlec --check: ";
    if (!unreadable.empty()) {
        summary += std::to_string(unreadable.size()) + " file" +
                   (unreadable.size() == 1 ? "" : "s") + " could not be read, ";
    }
    summary += findings.empty() ? std::string("no findings")
                                : std::to_string(findings.size()) + " finding" +
                                      (findings.size() == 1 ? "" : "s");
    summary += "; read ";
    for (size_t i = 0; i < files.size(); ++i) {
        if (i != 0) summary += ", ";
        summary += files[i];
    }
    return summary;
}

std::vector<ConfigFinding> ConfigCheckProfileText(const std::string& content,
                                                  const std::string& fileName, bool redundancy) {
    const std::vector<SectionRule>& rules =
        redundancy ? RedundancySections() : ConfigurationSections();
    std::vector<ConfigFinding> out;
    CFindings findings(out, fileName);
    std::vector<SeenSection> seen;
    // The section the lines belong to: nothing before the first header; a section nothing
    // reads, or a second one of a name, is looked at no further.
    SeenSection* current = nullptr;
    const SectionRule* currentRule = nullptr;
    bool beforeFirst = true;
    size_t number = 0;
    size_t position = 0;
    ProfileLine line;
    while (ProfileNextLine(content, position, line)) {
        ++number;
        if (line.kind == ProfileLineKind::kSection) {
            beforeFirst = false;
            current = nullptr;
            currentRule = nullptr;
            const std::string name(line.name);
            SeenSection* earlier = nullptr;
            for (SeenSection& section : seen) {
                if (ProfileNamesEqual(section.name, name)) earlier = &section;
            }
            const SectionRule* rule = FindSection(rules, name);
            if (earlier != nullptr) {
                if (rule != nullptr) {
                    findings.AtLine(number, "[" + Shown(name) +
                                                "] again; only the first, on line " +
                                                std::to_string(earlier->line) +
                                                ", is read: nothing of this one counts");
                }
                continue;
            }
            seen.push_back({name, number, {}});
            if (rule == nullptr) {
                findings.AtLine(number, "unknown section [" + Shown(name) + "]; nothing reads it");
                continue;
            }
            current = &seen.back();
            currentRule = rule;
            continue;
        }
        if (line.kind == ProfileLineKind::kOther) {
            const std::string_view text = UtilsTrim(
                std::string_view(content).substr(line.begin, line.end - line.begin), " \t");
            if (text.empty() || text.front() == ';') continue;
            findings.AtLine(number, "\"" + Shown(text) +
                                        "\" is neither a section, an entry nor a comment; "
                                        "nothing reads it");
            continue;
        }
        // An entry.
        const std::string key(line.name);
        if (beforeFirst) {
            findings.AtLine(number, Shown(key) + " stands before any section; nothing reads it");
            continue;
        }
        if (current == nullptr) continue;
        const KeyRule* rule = FindKey(*currentRule, key);
        const std::string where = "[" + std::string(currentRule->name) + "] ";
        if (rule == nullptr) {
            findings.AtLine(number, where + "unknown key " + Shown(key) + "; nothing reads it");
            continue;
        }
        const SeenKey* earlier = nullptr;
        for (const SeenKey& other : current->keys) {
            if (ProfileNamesEqual(other.name, key)) earlier = &other;
        }
        if (earlier != nullptr) {
            findings.AtLine(number, where + rule->key + " again; only the first, on line " +
                                        std::to_string(earlier->line) + ", is read");
            continue;
        }
        current->keys.push_back({key, number});
        const std::string_view value = Unquoted(line.value);
        const std::string fault = ValueFault(*rule, value);
        if (!fault.empty())
            findings.AtLine(number, where + rule->key + "=" + Shown(value) + ": " + fault);
    }
    findings.Close();
    return out;
}

std::vector<ConfigFinding> ConfigCheckCatalogueText(const std::string& content,
                                                    const std::string& fileName) {
    std::vector<ConfigFinding> out;
    CFindings findings(out, fileName);
    ForEachCatalogueLine(content, [&findings](size_t number, const std::string& line) {
        const std::string fault = CWinCCAlarmArray::CatalogueLineFault(line);
        if (!fault.empty()) findings.AtLine(number, fault);
    });
    findings.Close();
    return out;
}

std::vector<ConfigFinding> ConfigCheckCatalogueRecipients(const std::string& content,
                                                          const std::string& fileName,
                                                          const std::string& table) {
    const std::vector<NamedRecipient> named = CatalogueRecipients(content);
    const KnownNames known = KnownRecipients(table);
    std::vector<ConfigFinding> out;
    CFindings findings(out, fileName);
    for (const NamedRecipient& recipient : named) {
        if (IsKnown(known, recipient.name)) continue;
        findings.AtLine(recipient.line,
                        "recipient \"" + Shown(recipient.name) + "\" is not known to Tavrix (" +
                            std::to_string(recipient.records) + " record" +
                            (recipient.records == 1 ? "" : "s") + "); a page to it is refused");
    }
    findings.Close();
    return out;
}

namespace {

// Reads and checks the catalogue file; text gets its content when it was read.
void CheckCatalogue(IFsBackend& files, const std::string& catalogue, ConfigCheckReport& report,
                    std::string& text) {
    std::string content;
    std::string why;

    switch (ReadBounded(files, catalogue, kCatalogueMaxSize, "catalogue file", content, why)) {
        case ReadState::kMissing:
            report.files.push_back(catalogue + " (missing: no messages until an import)");
            break;
        case ReadState::kUnreadable:
            report.files.push_back(catalogue);
            report.unreadable.push_back({catalogue, 0, why});
            break;
        case ReadState::kRead: {
            report.files.push_back(catalogue);
            text = content;
            std::vector<ConfigFinding> found = ConfigCheckCatalogueText(content, catalogue);
            report.findings.insert(report.findings.end(), found.begin(), found.end());
            break;
        }
    }
}

// Asks Tavrix once for its table and names the default recipient and the catalogue's
// recipients it does not know, or why they were not checked.
void CheckRecipients(const ConfigCheckTargetTable& targets, const std::string& configFile,
                     const std::string& defaultTarget, const std::string& catalogue,
                     const std::string& catalogueText, ConfigCheckReport& report) {
    if (defaultTarget.empty() && CatalogueRecipients(catalogueText).empty()) return;
    std::string table;
    std::string why;
    if (!targets(table, why)) {
        report.recipientsNotChecked = why.empty() ? std::string("Tavrix could not be asked") : why;
        return;
    }
    const KnownNames known = KnownRecipients(table);
    if (!defaultTarget.empty() && !IsKnown(known, defaultTarget)) {
        report.findings.push_back({configFile, 0,
                                   "[Settings] DefaultTarget=" + Shown(defaultTarget) +
                                       ": recipient not known to Tavrix; a page to it is refused"});
    }
    if (catalogueText.empty()) return;
    std::vector<ConfigFinding> found =
        ConfigCheckCatalogueRecipients(catalogueText, catalogue, table);
    report.findings.insert(report.findings.end(), found.begin(), found.end());
}

}  // namespace

ConfigCheckReport ConfigCheck(IFsBackend& files, const std::string& configFile,
                              const ConfigCheckTargetTable& targets) {
    ConfigCheckReport report;
    std::string content;
    std::string why;
    std::string project;
    std::string defaultTarget;

    const auto checkProfile = [&](const std::string& path, bool redundancy) {
        switch (ReadBounded(files, path, kProfileMaxSize,
                            redundancy ? "redundancy file" : "configuration file", content, why)) {
            case ReadState::kMissing:
                report.files.push_back(path + " (missing: the defaults count)");
                return;
            case ReadState::kUnreadable:
                report.files.push_back(path);
                report.unreadable.push_back({path, 0, why});
                return;
            case ReadState::kRead:
                break;
        }
        report.files.push_back(path);
        std::vector<ConfigFinding> found = ConfigCheckProfileText(content, path, redundancy);
        report.findings.insert(report.findings.end(), found.begin(), found.end());
        if (!redundancy) {
            project = ProfileFindValue(content, "Settings", "Project").value_or("");
            defaultTarget = std::string(
                Unquoted(ProfileFindValue(content, "Settings", "DefaultTarget").value_or("")));
        }
    };
    checkProfile(configFile, false);
    checkProfile(UtilsChangeExtension(configFile, "cfg2"), true);

    // The catalogue of the project lies beside the configuration, as beside the program.
    std::string catalogueText;
    std::string catalogue;
    if (!project.empty()) {
        catalogue = UtilsMakePath(UtilsGetDirectory(configFile), UtilsGetFileTitle(project), "MLX");
        CheckCatalogue(files, catalogue, report, catalogueText);
    }
    if (targets && (!defaultTarget.empty() || !catalogueText.empty())) {
        CheckRecipients(targets, configFile, defaultTarget, catalogue, catalogueText, report);
    }
    return report;
}

ConfigCheckOutput ConfigCheckProgram(IFsBackend& files, const std::string& programPath,
                                     const ConfigCheckTargetTable& targets) {
    const ConfigCheckReport report =
        ConfigCheck(files, UtilsChangeExtension(programPath, "cfg"), targets);
    ConfigCheckOutput output;
    // The paths are the system's bytes; what a finding quotes of a file is Latin-1.
    const auto print = [&output](const ConfigFinding& finding) {
        ConfigFinding shown = finding;
        shown.what = TextLatin1ToUtf8(finding.what);
        output.out += shown.Text() + "\n";
    };
    for (const ConfigFinding& finding : report.unreadable) print(finding);
    for (const ConfigFinding& finding : report.findings) print(finding);
    if (!report.recipientsNotChecked.empty()) {
        output.err = "morlec --check: recipients not checked: " +
                     TextLatin1ToUtf8(report.recipientsNotChecked) + "\n";
    }
    output.err += report.Summary() + "\n";
    output.status = report.ExitCode();
    return output;
}

void WriteCheckFindings(IDiagnostics& diagnostics, const ConfigCheckReport& report) {
    for (const std::string& line : report.Lines()) {
        diagnostics.WriteAlways("Morlec: Check: " + line + "\n");
    }
}
