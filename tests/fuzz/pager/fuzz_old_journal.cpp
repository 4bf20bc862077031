// Arbitrary bytes as a former version's outbox journal (cut or damaged anywhere): reading it
// takes what is whole and passes over no more than the file holds, and the commands read, written
// as a journal again, read back the same without damage.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pager/oldjournal.h"
#include "platform/fs/memoryfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FsMemoryBackend files;
    const std::string path = "/Plant.outbox";
    files.WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    const OldJournalRead first = PagerReadOldJournal(files, path);
    if (!first.ok || first.damagedBytes > size) std::abort();

    files.WriteFile(path, PagerOldJournalBytes(first.waiting));
    const OldJournalRead second = PagerReadOldJournal(files, path);
    if (!second.ok || second.damagedBytes != 0 || second.waiting.size() != first.waiting.size()) {
        std::abort();
    }
    for (size_t i = 0; i < first.waiting.size(); ++i) {
        if (second.waiting[i].text != first.waiting[i].text ||
            second.waiting[i].cliId != first.waiting[i].cliId ||
            second.waiting[i].kind != first.waiting[i].kind) {
            std::abort();
        }
    }
    return 0;
}
