// Feeds arbitrary bytes to the profile reader and writer as a file: reads sections and keys
// from it, also with every line end made CR LF, writes one entry, and checks that every other
// line stays as it was and that the entry reads back as written. The first input byte chooses
// the entry and value. The file is held in memory, so an input costs no disk work.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile.h"
#include "config/profiletext.h"
#include "config/section.h"
#include "platform/fs/fsbackend.h"
#include "platform/fs/memoryfs.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_profile: %s\n", what);
    std::abort();
}

// The in-memory files of every input, handed to the code under test, with a folder for the
// profile.
FsMemoryBackend& Files() {
    static FsMemoryBackend files;
    [[maybe_unused]] static const bool installed = [] {
        if (files.MakeFolder("/fuzz") != 0) std::abort();
        return true;
    }();
    return files;
}

struct Entry {
    std::string section;
    std::string key;
};

// Every entry inside a section, with the name of the section it stands in.
std::vector<Entry> EntriesOf(std::string_view content) {
    std::vector<Entry> entries;
    std::optional<std::string> section;
    for (const ProfileLine& line : ProfileSplitLines(content)) {
        if (line.kind == ProfileLineKind::kSection) section = std::string(line.name);
        if (line.kind == ProfileLineKind::kEntry && section)
            entries.push_back({*section, std::string(line.name)});
    }
    return entries;
}

// The lines without their line ends, leaving out the given key's entries in the first
// section of that name: those are the only lines a write may touch.
std::vector<std::string_view> UntouchedLines(std::string_view content, const Entry& target) {
    std::vector<std::string_view> lines;
    int section = 0;  // 0 before, 1 inside, 2 behind the first matching section
    for (const ProfileLine& line : ProfileSplitLines(content)) {
        if (line.kind == ProfileLineKind::kSection)
            section = (section == 0 && ProfileNamesEqual(line.name, target.section)) ? 1
                      : section == 0                                                 ? 0
                                                                                     : 2;
        if (section == 1 && line.kind == ProfileLineKind::kEntry &&
            ProfileNamesEqual(line.name, target.key))
            continue;
        lines.push_back(content.substr(line.begin, line.end - line.begin));
    }
    return lines;
}

bool HasSection(std::string_view content, std::string_view name) {
    for (const ProfileLine& line : ProfileSplitLines(content)) {
        if (line.kind == ProfileLineKind::kSection && ProfileNamesEqual(line.name, name))
            return true;
    }
    return false;
}

// The content with every line end written as CR LF.
std::string WithCrLf(std::string_view content) {
    std::string result;
    size_t position = 0;
    ProfileLine line;
    while (ProfileNextLine(content, position, line)) {
        result.append(content.substr(line.begin, line.end - line.begin));
        if (line.end < line.next) result.append("\r\n");
    }
    return result;
}

const char* const kValues[] = {"v", " padded ", "a\r\nb", nullptr, "", "\"q\""};
const char* const kReadBack[] = {"v", " padded ", "a  b", "<none>", "", "q"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FsMemoryBackend& files = Files();
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const std::string before(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string file = "/fuzz/fuzz.cfg";
    if (files.WriteFile(file, before) != 0) std::abort();

    CProfile profile(files, file);
    std::vector<Entry> entries = EntriesOf(before);
    for (size_t i = 0; i < entries.size() && i < 8; ++i) {
        std::string text = profile.ReadString(entries[i].section, entries[i].key, "");
        Check(text.size() <= 59999, "value longer than the large buffer");
        profile.ReadInt(entries[i].section, entries[i].key, 0);
        // Line ends of another system read as the program's own.
        Check(ProfileFindValue(before, entries[i].section, entries[i].key) ==
                  ProfileFindValue(WithCrLf(before), entries[i].section, entries[i].key),
              "a value depends on the kind of line end");
    }

    Entry target{"Settings", "Project"};
    if (!entries.empty()) target = entries[control % entries.size()];
    const size_t choice = (control >> 4) % std::size(kValues);
    const char* value = kValues[choice];

    const bool valid = ProfileIsValidSection(target.section) && ProfileIsValidKey(target.key);
    CSection section(profile, target.section);
    bool written = value ? section.WriteString(target.key, value)
                         : profile.WriteString(target.section, target.key, nullptr);
    const std::string after = files.ReadFile(file).value_or("");
    Check(written == valid, "write result does not match the names");
    if (!valid) {
        Check(after == before, "refused write changed the file");
        return 0;
    }

    std::vector<std::string_view> old = UntouchedLines(before, target);
    std::vector<std::string_view> now = UntouchedLines(after, target);
    if (value && !HasSection(before, target.section)) {
        // The new section's header was appended behind every old line.
        Check(!now.empty() && now.back() == "[" + target.section + "]", "section not appended");
        now.pop_back();
    }
    Check(old == now, "a line other than the entry changed");
    Check(profile.ReadString(target.section, target.key, "<none>") == kReadBack[choice],
          "entry does not read back as written");
    return 0;
}
