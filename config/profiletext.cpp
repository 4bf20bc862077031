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
        line.kind = ProfileLineKind::Section;
        line.name = UtilsTrim(trimmed.substr(1, close - 1), kBlanks);
        return line;
    }
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) return line;
    std::string_view key = UtilsTrim(text.substr(0, equals), kBlanks);
    if (key.empty()) return line;
    line.kind = ProfileLineKind::Entry;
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

// Index of the first header line of the section, or lines.size().
size_t FindSection(const std::vector<ProfileLine>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == ProfileLineKind::Section && ProfileNamesEqual(lines[i].name, section))
            return i;
    }
    return lines.size();
}

// Index of the line behind the section that starts at header.
size_t SectionEnd(const std::vector<ProfileLine>& lines, size_t header) {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != ProfileLineKind::Section) ++i;
    return i;
}

bool IsKey(const ProfileLine& line, std::string_view key) {
    return line.kind == ProfileLineKind::Entry && ProfileNamesEqual(line.name, key);
}

// Text that ends the content's last line, when it has no line end yet.
std::string_view MissingLineEnd(std::string_view upTo) {
    if (upTo.empty() || upTo.back() == '\n') return {};
    if (upTo.back() == '\r') return "\n";
    return kLineEnd;
}

std::string EntryLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(key).append("=").append(value).append(kLineEnd);
    return line;
}

}  // namespace

std::vector<ProfileLine> ProfileSplitLines(std::string_view content) {
    std::vector<ProfileLine> lines;
    size_t begin = 0;
    while (begin < content.size()) {
        size_t lf = content.find('\n', begin);
        size_t end = lf == std::string_view::npos ? content.size() : lf;
        size_t next = lf == std::string_view::npos ? content.size() : lf + 1;
        // One CR before the LF, or at the very end, is part of the line end; so appending an
        // LF behind a final CR keeps every line as it was.
        if (end > begin && content[end - 1] == '\r') --end;
        lines.push_back(ClassifyLine(content, begin, end, next));
        begin = next;
    }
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
    std::vector<ProfileLine> lines = ProfileSplitLines(content);
    size_t header = FindSection(lines, section);
    if (header == lines.size()) return std::nullopt;
    size_t end = SectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (!IsKey(lines[i], key)) continue;
        std::string_view value = lines[i].value;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

std::string ProfileEditEntry(std::string_view content, std::string_view section,
                             std::string_view key, std::optional<std::string_view> value) {
    std::vector<ProfileLine> lines = ProfileSplitLines(content);
    size_t header = FindSection(lines, section);
    std::string result;
    result.reserve(content.size() + section.size() + key.size() + (value ? value->size() : 0) + 8);

    if (header == lines.size()) {
        if (!value) return std::string(content);
        result.append(content).append(MissingLineEnd(content));
        result.append("[").append(section).append("]").append(kLineEnd);
        result.append(EntryLine(key, *value));
        return result;
    }

    size_t end = SectionEnd(lines, header);
    if (!value) {
        // Every copy of the key in the section goes, so that it reads as absent afterwards
        // instead of uncovering a later duplicate.
        size_t copied = 0;
        for (size_t i = header + 1; i < end; ++i) {
            if (!IsKey(lines[i], key)) continue;
            result.append(content.substr(copied, lines[i].begin - copied));
            copied = lines[i].next;
        }
        result.append(content.substr(copied));
        return result;
    }

    for (size_t i = header + 1; i < end; ++i) {
        if (!IsKey(lines[i], key)) continue;
        result.append(content.substr(0, lines[i].begin));
        result.append(EntryLine(key, *value));
        result.append(content.substr(lines[i].next));
        return result;
    }

    // A new key goes behind the last non-blank line of its section, so that blank lines
    // that separate it from the next section stay where they are.
    size_t last = header;
    for (size_t i = header + 1; i < end; ++i) {
        if (!IsBlankLine(content, lines[i])) last = i;
    }
    std::string_view before = content.substr(0, lines[last].next);
    result.append(before).append(MissingLineEnd(before));
    result.append(EntryLine(key, *value));
    result.append(content.substr(lines[last].next));
    return result;
}
