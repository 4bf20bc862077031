#include "lib/utils/utils.h"

#include <memory>
#include <string>
#include <vector>

#include "lib/utils/atomicfile.h"
#include "platform/fs/fs.h"

namespace {

constexpr size_t kChunk = 32768;

}  // namespace

bool UtilsCopyFile(IFsBackend& files, const std::string& source, const std::string& destination) {
    std::unique_ptr<IFsReader> in;
    if (FsOpenRead(files, source, in) != 0) return false;
    FsStatus status;
    if (in->Status(status) != 0) return false;
    // A FIFO or a device has no end to copy up to; reading one could wait or go on forever.
    if (status.kind != FsKind::kRegular) return false;

    // The copy takes the source's mode before it holds any data, so no one can read it
    // meanwhile who could not read the source.
    CUtilsAtomicFile out(files, destination);
    if (!out.SetMode(status.mode)) return false;
    std::vector<char> buffer(kChunk);
    for (;;) {
        size_t got = 0;
        if (in->Read(buffer.data(), buffer.size(), got) != 0) return false;
        if (got == 0) break;
        if (!out.Write(std::string_view(buffer.data(), got))) return false;
    }
    out.SetTimes(status.accessed, status.modified);
    return out.Commit();
}
