#include "config/profiletext.h"

#include "lib/utils/utils.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Names, values and whole lines lose the spaces and tabs around them; other control
// characters are part of the text.
constexpr std::string_view kBlanks = " \t";

bool IsBlank(char c) {
    return kBlanks.find(c) != std::string_view::npos;
}

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    // Latin-1 capitals À..Þ map to à..þ, except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    return c;
}

bool HasNameBreaker(std::string_view name) {
    return name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool HasOuterBlank(std::string_view name) {
    return IsBlank(name.front()) || IsBlank(name.back());
}

ProfileLine ClassifyLine(std::string_view content, size_t begin, size_t end, size_t next) {
    ProfileLine line;
    line.begin = begin;
    line.end = end;
    line.next = next;
    std::string_view text = content.substr(begin, end - begin);
    std::string_view trimmed = UtilsTrim(text, kBlanks);
    if (trimmed.empty() || trimmed.front() == ';') return line;
    if (trimmed.front() == '[') {
        size_t close = trimmed.find(']');
        if (close == std::string_view::npos) return line;
        line.kind = ProfileLineKind::kSection;
        line.name = UtilsTrim(trimmed.substr(1, close - 1), kBlanks);
        return line;
    }
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) return line;
    std::string_view key = UtilsTrim(text.substr(0, equals), kBlanks);
    if (key.empty()) return line;
    line.kind = ProfileLineKind::kEntry;
    line.name = key;
    line.value = UtilsTrim(text.substr(equals + 1), kBlanks);
    return line;
}

bool IsBlankLine(std::string_view content, const ProfileLine& line) {
    std::string_view text = content.substr(line.begin, line.end - line.begin);
    for (char c : text) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

bool IsKey(const ProfileLine& line, std::string_view key) {
    return line.kind == ProfileLineKind::kEntry && ProfileNamesEqual(line.name, key);
}

// Text that ends the content's last line, when it has no line end yet.
std::string_view MissingLineEnd(std::string_view upTo) {
    if (upTo.empty() || upTo.back() == '\n') return {};
    if (upTo.back() == '\r') return "\n";
    return kLineEnd;
}

// Appends the rest of the content behind a removed line. A CR that ended the line before it
// would take an LF that begins the rest as its own, as one CR LF, and two lines would become
// one; that CR becomes CR LF first.
void AppendRest(std::string& result, std::string_view rest) {
    if (!result.empty() && result.back() == '\r' && !rest.empty() && rest.front() == '\n')
        result.append(kLineEnd.substr(1));
    result.append(rest);
}

std::string EntryLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(key).append("=").append(value).append(kLineEnd);
    return line;
}

}  // namespace

bool ProfileNextLine(std::string_view content, size_t& position, ProfileLine& line) {
    if (position >= content.size()) return false;
    const size_t begin = position;
    size_t end = content.find_first_of("\r\n", begin);
    size_t next;
    if (end == std::string_view::npos) {
        end = next = content.size();
    } else if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') {
        next = end + 2;
    } else {
        next = end + 1;
    }
    line = ClassifyLine(content, begin, end, next);
    position = next;
    return true;
}

std::vector<ProfileLine> ProfileSplitLines(std::string_view content) {
    std::vector<ProfileLine> lines;
    size_t position = 0;
    ProfileLine line;
    while (ProfileNextLine(content, position, line)) lines.push_back(line);
    return lines;
}

bool ProfileNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool ProfileIsValidSection(std::string_view name) {
    return !name.empty() && !HasNameBreaker(name) && !HasOuterBlank(name) &&
           name.find(']') == std::string_view::npos;
}

bool ProfileIsValidKey(std::string_view key) {
    return !key.empty() && !HasNameBreaker(key) && !HasOuterBlank(key) &&
           key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

std::optional<std::string> ProfileFindValue(std::string_view content, std::string_view section,
                                            std::string_view key) {
    size_t position = 0;
    ProfileLine line;
    bool inSection = false;
    while (ProfileNextLine(content, position, line)) {
        if (line.kind == ProfileLineKind::kSection) {
            // Only the first section of the name is searched.
            if (inSection) return std::nullopt;
            inSection = ProfileNamesEqual(line.name, section);
            continue;
        }
        if (!inSection || !IsKey(line, key)) continue;
        std::string_view value = line.value;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

std::string ProfileEditEntry(std::string_view content, std::string_view section,
                             std::string_view key, std::optional<std::string_view> value) {
    std::string result;
    result.reserve(content.size() + section.size() + key.size() + (value ? value->size() : 0) + 8);

    size_t position = 0;
    ProfileLine line;
    bool found = false;  // inside the first section of the name, or behind it
    // Where a new key goes: behind the last non-blank line of its section, so that blank
    // lines that separate it from the next section stay where they are.
    size_t insertAt = 0;
    // Removal: the content up to here is in result already.
    size_t copied = 0;
    while (ProfileNextLine(content, position, line)) {
        if (line.kind == ProfileLineKind::kSection) {
            if (found) break;
            found = ProfileNamesEqual(line.name, section);
            insertAt = line.next;
            continue;
        }
        if (!found) continue;
        if (IsKey(line, key)) {
            if (value) {
                result.append(content.substr(0, line.begin));
                result.append(EntryLine(key, *value));
                result.append(content.substr(line.next));
                return result;
            }
            // Every copy of the key in the section goes, so that it reads as absent
            // afterwards instead of uncovering a later duplicate.
            AppendRest(result, content.substr(copied, line.begin - copied));
            copied = line.next;
            continue;
        }
        if (!IsBlankLine(content, line)) insertAt = line.next;
    }

    if (!value) {
        AppendRest(result, content.substr(copied));
        return result;
    }
    if (!found) {
        result.append(content).append(MissingLineEnd(content));
        result.append("[").append(section).append("]").append(kLineEnd);
        result.append(EntryLine(key, *value));
        return result;
    }
    std::string_view before = content.substr(0, insertAt);
    result.append(before).append(MissingLineEnd(before));
    result.append(EntryLine(key, *value));
    result.append(content.substr(insertAt));
    return result;
}
