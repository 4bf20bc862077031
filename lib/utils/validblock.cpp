#include "lib/utils/utils.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fs/fs.h"
#include "platform/fs/posixfs.h"

namespace {

// Reads the whole of /proc/self/maps; the memory map is the one safe place to ask whether
// a block may be read or written, without touching it. It belongs to the process, not to
// the program's files, so it is read from the system even where a test has put other files
// in their place.
std::string ReadMemoryMap() {
    std::string text;
    std::unique_ptr<IFsReader> file;
    // The memory map belongs to the machine, not to the program's files: always the system's.
    CPosixFs system;
    if (system.OpenRead("/proc/self/maps", file) != 0) return text;
    char chunk[4096];
    for (;;) {
        size_t got = 0;
        if (file->Read(chunk, sizeof chunk, got) != 0 || got == 0) break;
        text.append(chunk, got);
    }
    return text;
}

}  // namespace

bool UtilsIsValidBlock(const void* address, size_t size, bool writable) {
    if (address == nullptr) return false;
    uintptr_t begin = reinterpret_cast<uintptr_t>(address);
    if (size == 0) return true;
    if (begin + size < begin) return false;
    uintptr_t end = begin + size;

    // The lines are sorted by address; the block must be covered by adjacent mappings
    // that all allow reading (and writing when asked).
    std::string map = ReadMemoryMap();
    uintptr_t covered = begin;
    size_t pos = 0;
    while (pos < map.size() && covered < end) {
        size_t eol = map.find('\n', pos);
        if (eol == std::string::npos) eol = map.size();
        std::string entry = map.substr(pos, eol - pos);
        pos = eol + 1;
        char* rest = nullptr;
        uintptr_t low = std::strtoull(entry.c_str(), &rest, 16);
        if (rest == nullptr || *rest != '-') continue;
        uintptr_t high = std::strtoull(rest + 1, &rest, 16);
        if (rest == nullptr || *rest != ' ' || rest[1] == '\0' || rest[2] == '\0') continue;
        if (high <= covered) continue;
        if (low > covered) return false;
        if (rest[1] != 'r') return false;
        if (writable && rest[2] != 'w') return false;
        covered = high;
    }
    return covered >= end;
}
