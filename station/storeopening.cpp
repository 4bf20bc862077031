#include "station/storeopening.h"

#include <cstring>

#include "lib/utils/utils.h"
#include "pager/oldjournal.h"
#include "platform/fs/fs.h"

namespace {

constexpr const char* kJournalExtension = ".outbox";

bool IsJournalName(const std::string& name) {
    const size_t length = std::strlen(kJournalExtension);
    return name.size() > length &&
           name.compare(name.size() - length, length, kJournalExtension) == 0;
}

}  // namespace

StationStoreOpened StationOpenStore(IFsBackend& files, const std::string& path,
                                    const std::string& vfs, std::vector<std::string>& lines) {
    StationStoreOpened opened;
    if (path.empty()) {
        // A station without a file of its own (tests) keeps its store in memory.
        const StoreOpenResult memory = CStationStore::OpenMemory(opened.store);
        if (!memory.usable) {
            opened.problem = memory.text;
            opened.store = CStationStore::Unusable(opened.problem);
        }
        return opened;
    }
    const StoreOpenResult result = CStationStore::Open(files, path, vfs, opened.store);
    if (!result.text.empty()) lines.push_back("Morlec: Store: " + result.text + "\n");
    if (!result.usable) {
        opened.problem = result.text.empty() ? path + ": cannot be opened" : result.text;
        opened.store = CStationStore::Unusable(opened.problem);
        lines.push_back("Morlec: Store: pages are kept in memory only\n");
    }
    return opened;
}

void StationTakeOverJournals(IFsBackend& files, const std::string& folder, IOutboxStore& store,
                             CPagerOutbox& outbox, IClock& clock, std::vector<std::string>& lines) {
    std::vector<std::string> names;
    if (FsListFolder(files, folder, names) != 0) return;
    for (const std::string& name : names) {
        if (!IsJournalName(name)) continue;
        const std::string path = UtilsAppendPath(folder, name);
        OldJournalRead read = PagerReadOldJournal(files, path);
        if (!read.ok) {
            // Left where it is for a look: nothing of it is sent, nothing is lost.
            lines.push_back("Morlec: Outbox: journal " + read.text + ", not taken over\n");
            continue;
        }
        // Renamed before its commands are taken, so that no later start takes them again;
        // a journal that cannot be renamed stays where it is, and nothing of it is sent.
        const std::string taken = path + ".taken";
        const int error = FsRename(files, path, taken);
        if (error != 0) {
            lines.push_back("Morlec: Outbox: journal " + path + " cannot be renamed (" +
                            std::strerror(error) + "), not taken over\n");
            continue;
        }
        std::vector<StoredCommand> rows;
        const int64_t now = clock.NowMs();
        for (const PagerCommand& command : read.waiting) {
            rows.push_back(PagerStoredCommand(command, now));
        }
        // The store cannot take them: they go from memory.
        if (!store.AppendBatch(rows).ok) {
            for (const PagerCommand& command : read.waiting) outbox.Append(command);
        }
        std::string damage;
        if (read.damagedBytes > 0) {
            damage = UtilsFormatText(", %llu damaged bytes passed over",
                                     static_cast<unsigned long long>(read.damagedBytes));
        }
        lines.push_back(
            UtilsFormatText("Morlec: Outbox: journal %s taken over, %zu commands "
                            "waiting%s; kept as %s\n",
                            path.c_str(), read.waiting.size(), damage.c_str(), taken.c_str()));
    }
}
