// Arbitrary bytes as the outbox's journal (a file cut or damaged anywhere by a power loss):
// opening it takes what is whole, cuts the rest and writes a file that opens again to the
// same commands without any damage.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pager/outboxjournal.h"
#include "platform/fs/memoryfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FsMemoryBackend files;
    const std::string path = "/Plant.outbox";
    files.WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    COutboxJournal journal(files);
    std::vector<COutboxJournal::Entry> first;
    uint64_t torn = 0;
    if (journal.Open(path, first, torn) != 0 || torn > size) std::abort();
    journal.Close();

    COutboxJournal again(files);
    std::vector<COutboxJournal::Entry> second;
    if (again.Open(path, second, torn) != 0 || torn != 0 || second.size() != first.size()) {
        std::abort();
    }
    for (size_t i = 0; i < first.size(); ++i) {
        if (second[i].seq != first[i].seq || second[i].command.text != first[i].command.text ||
            second[i].command.cliId != first[i].command.cliId ||
            second[i].command.kind != first[i].command.kind) {
            std::abort();
        }
    }
    return 0;
}
