#include "lib/utils/checkedcopy.h"

#include <memory>
#include <string>
#include <vector>

#include "lib/utils/atomicfile.h"
#include "platform/fs/fs.h"

namespace {

constexpr size_t kChunk = 65536;

bool SameTime(const std::timespec& a, const std::timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::string UtilsCopyOutcomeText(UtilsCopyOutcome outcome, uint64_t maxSize) {
    switch (outcome) {
        case UtilsCopyOutcome::Copied:
            return "copied";
        case UtilsCopyOutcome::Unreadable:
            return "cannot be read";
        case UtilsCopyOutcome::NotRegular:
            return "no regular file";
        case UtilsCopyOutcome::TooLarge:
            return "larger than " + std::to_string(maxSize) + " bytes";
        case UtilsCopyOutcome::Changed:
            return "changed while it was read";
        case UtilsCopyOutcome::Refused:
            return "not a valid file of its kind";
        case UtilsCopyOutcome::NotWritten:
            return "cannot be written";
    }
    return {};
}

UtilsCopyOutcome UtilsCopyFileChecked(FsBackend& files, const std::string& source,
                                      const std::string& destination, uint64_t maxSize,
                                      const std::function<bool(std::string_view)>& accept) {
    std::unique_ptr<FsReader> in;
    if (FsOpenRead(files, source, in) != 0) return UtilsCopyOutcome::Unreadable;
    FsStatus before;
    if (in->Status(before) != 0) return UtilsCopyOutcome::Unreadable;
    if (before.kind != FsKind::Regular) return UtilsCopyOutcome::NotRegular;
    if (before.size > maxSize) return UtilsCopyOutcome::TooLarge;

    std::string content;
    content.reserve(static_cast<size_t>(before.size));
    std::vector<char> buffer(kChunk);
    for (;;) {
        size_t got = 0;
        if (in->Read(buffer.data(), buffer.size(), got) != 0) return UtilsCopyOutcome::Unreadable;
        if (got == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (content.size() + got > maxSize) return UtilsCopyOutcome::TooLarge;
        content.append(buffer.data(), got);
    }
    // A writer at work on the source (the partner saving it right now) shows in its size or
    // its time; what was read then mixes two states of the file.
    FsStatus after;
    if (in->Status(after) != 0) return UtilsCopyOutcome::Unreadable;
    if (after.size != before.size || content.size() != before.size ||
        !SameTime(after.modified, before.modified))
        return UtilsCopyOutcome::Changed;
    if (accept && !accept(content)) return UtilsCopyOutcome::Refused;

    CUtilsAtomicFile out(files, destination);
    if (!out.SetMode(before.mode) || !out.Write(content)) return UtilsCopyOutcome::NotWritten;
    out.SetTimes(before.accessed, before.modified);
    return out.Commit() ? UtilsCopyOutcome::Copied : UtilsCopyOutcome::NotWritten;
}
