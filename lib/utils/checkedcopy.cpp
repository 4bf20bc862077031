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
        case UtilsCopyOutcome::kCopied:
            return "copied";
        case UtilsCopyOutcome::kUnreadable:
            return "cannot be read";
        case UtilsCopyOutcome::kNotRegular:
            return "no regular file";
        case UtilsCopyOutcome::kTooLarge:
            return "larger than " + std::to_string(maxSize) + " bytes";
        case UtilsCopyOutcome::kChanged:
            return "changed while it was read";
        case UtilsCopyOutcome::kRefused:
            return "not a valid file of its kind";
        case UtilsCopyOutcome::kNotWritten:
            return "cannot be written";
    }
    return {};
}

UtilsCopyOutcome UtilsCopyFileChecked(IFsBackend& files, const std::string& source,
                                      const std::string& destination, uint64_t maxSize,
                                      const std::function<bool(std::string_view)>& accept) {
    std::unique_ptr<IFsReader> in;
    if (FsOpenRead(files, source, in) != 0) return UtilsCopyOutcome::kUnreadable;
    FsStatus before;
    if (in->Status(before) != 0) return UtilsCopyOutcome::kUnreadable;
    if (before.kind != FsKind::kRegular) return UtilsCopyOutcome::kNotRegular;
    if (before.size > maxSize) return UtilsCopyOutcome::kTooLarge;

    std::string content;
    content.reserve(static_cast<size_t>(before.size));
    std::vector<char> buffer(kChunk);
    for (;;) {
        size_t got = 0;
        if (in->Read(buffer.data(), buffer.size(), got) != 0) return UtilsCopyOutcome::kUnreadable;
        if (got == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (content.size() + got > maxSize) return UtilsCopyOutcome::kTooLarge;
        content.append(buffer.data(), got);
    }
    // A writer at work on the source (the partner saving it right now) shows in its size or
    // its time; what was read then mixes two states of the file.
    FsStatus after;
    if (in->Status(after) != 0) return UtilsCopyOutcome::kUnreadable;
    if (after.size != before.size || content.size() != before.size ||
        !SameTime(after.modified, before.modified))
        return UtilsCopyOutcome::kChanged;
    if (accept && !accept(content)) return UtilsCopyOutcome::kRefused;

    CUtilsAtomicFile out(files, destination);
    if (!out.SetMode(before.mode) || !out.Write(content)) return UtilsCopyOutcome::kNotWritten;
    out.SetTimes(before.accessed, before.modified);
    return out.Commit() ? UtilsCopyOutcome::kCopied : UtilsCopyOutcome::kNotWritten;
}
