#pragma once

// The text rules of a profile file (sections "[name]" holding key=value lines), applied to a
// file's content held in memory. Reading and editing live here, apart from the file access,
// so that both can be tested and fuzzed without touching the disk.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ProfileLineKind { kOther, kSection, kEntry };

// One line of the content. name is the section name or the key, value the raw value; both
// without the blanks and tabs around them. begin..end is the line without its line end,
// next the start of the following line.
struct ProfileLine {
    ProfileLineKind kind = ProfileLineKind::kOther;
    std::string_view name;
    std::string_view value;
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

// Lines end with CR LF, an LF alone or a CR alone, so a file whose line ends were changed by
// another system reads the same; the last line may have no line end at all.
//
// The line that starts at position, advancing position to the next one; false behind the
// last line. Reading and editing go through the content with it line by line, so the time
// they take grows with the content's size and the memory they need does not grow with its
// number of lines.
bool ProfileNextLine(std::string_view content, size_t& position, ProfileLine& line);
// Every line at once, for tools and tests that look at the whole file.
std::vector<ProfileLine> ProfileSplitLines(std::string_view content);

// Section and key names compare without regard to letter case (Latin-1 letters included).
bool ProfileNamesEqual(std::string_view a, std::string_view b);

// A name that can be written and found again: not empty, no line break or zero byte, no
// blank or tab at either end; a section name holds no ']', a key no '=' and does not begin
// with '[' or ';' (it would read back as a header or a comment).
bool ProfileIsValidSection(std::string_view name);
bool ProfileIsValidKey(std::string_view key);

// The value of the first matching key in the first matching section, with one enclosing
// pair of double or single quotation marks removed; nullopt when there is none.
std::optional<std::string> ProfileFindValue(std::string_view content, std::string_view section,
                                            std::string_view key);

// The content after setting key=value (value present) or removing the key (nullopt). A new
// key goes behind the last non-blank line of its section, a missing section is appended;
// every other line stays byte for byte. The written line ends with CR LF.
std::string ProfileEditEntry(std::string_view content, std::string_view section,
                             std::string_view key, std::optional<std::string_view> value);
