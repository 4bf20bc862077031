#pragma once

// The outbox's file: every command the outbox took and every command it finished, one
// record each with a checksum, so that the commands still waiting survive a crash or a power
// loss of the program. Records are gathered and go to the disk together with one data sync
// (Commit). Opening reads the file, cuts a damaged end and starts the file again with the
// waiting commands alone; so does Restart, which keeps the file small once the outbox is
// empty. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pager/alarmcommand.h"
#include "platform/fs/fs.h"

class COutboxJournal {
public:
    struct Entry {
        uint64_t seq = 0;
        PagerCommand command;
    };

    // The journal's file lives in files, which must outlive it.
    explicit COutboxJournal(IFsBackend& files) : m_files(&files) {}

    // Reads the file at path (none yet: nothing waits) into the commands added and not
    // finished, in their order, then starts the file again with them. tornBytes tells how
    // many bytes of a damaged end were left out. An errno when the new file could not be
    // written; the waiting commands are read all the same and the old file stays as it was.
    int Open(const std::string& path, std::vector<Entry>& waiting, uint64_t& tornBytes);
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    // Bytes the file holds, the records not yet committed included.
    uint64_t Size() const { return m_size + m_buffer.size(); }

    // Gather a record; nothing reaches the disk before Commit.
    void Add(const Entry& entry);
    void Done(uint64_t seq);
    // Writes the gathered records and syncs the file's data once. On an error the file is
    // closed: a record written in part would hide every later one.
    int Commit();
    // Starts the file again with just these commands (replacing it whole); the gathered
    // records are dropped. On an error the file is closed and the previous one stays.
    int Restart(const std::vector<Entry>& waiting);
    void Close();

private:
    IFsBackend* m_files;
    std::string m_path;
    std::unique_ptr<IFsWriter> m_file;
    uint64_t m_size = 0;
    std::string m_buffer;
};
