#pragma once

// The page log read through a connection of its own: the store's file is in WAL mode, so a
// reader runs beside the station's writer and neither waits for the other's lock. The
// connection only reads (query_only); it never migrates, repairs or puts the file aside,
// which is the station's store's work.

#include <memory>
#include <string>
#include <vector>

#include "store/pagelogsource.h"

class CDatabase;

class CPageLogReader : public IPageLogSource {
public:
    ~CPageLogReader() override;
    CPageLogReader(const CPageLogReader&) = delete;
    CPageLogReader& operator=(const CPageLogReader&) = delete;

    // Opens the store's file at path for reading; the station's store must have made it.
    // False with why when it cannot be read.
    static bool Open(const std::string& path, std::unique_ptr<CPageLogReader>& reader,
                     std::string& why);

    StoreResult Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) override;
    // Walks the message's index from the story's start and the index's rows without a
    // number in the same range, so a story costs its own rows, not the log.
    StoreResult Story(const PageLogEntry& row, std::vector<PageLogEntry>& story) override;

private:
    explicit CPageLogReader(std::unique_ptr<CDatabase> db);
    // The id of the newest (newest true) or oldest "came" of number below or above id.
    StoreResult CameNear(int64_t number, int64_t id, bool newest, int64_t& found);

    std::unique_ptr<CDatabase> m_db;
};
