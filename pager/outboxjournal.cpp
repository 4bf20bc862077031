/*
 * Keeps a log of add and done records, each framed by its length and checksum, from which the
 * commands still waiting can be rebuilt. Open replays the log by sequence number up to the first
 * record that does not check out, then has Restart write what is left to a new file that replaces
 * the old. Add and Done only fill a buffer; Commit writes and syncs it, so a record counts as
 * stored only once Commit returned 0. A failed Commit or Restart closes the journal.
 */
#include "pager/outboxjournal.h"

#include <array>
#include <cerrno>
#include <map>
#include <string_view>

#include "lib/utils/utils.h"
#include "platform/text/fields.h"

namespace {

// These tags stand in the files, so changing one makes existing journals unreadable.
constexpr char kRecordAdd = 'A';
constexpr char kRecordDone = 'D';
// A record's length and checksum before its body.
constexpr size_t kHeaderSize = 8;
// No record is longer: a length beyond it is a damaged header, not a command.
constexpr uint32_t kMaxBody = 16u << 20;

// CRC-32 (the polynomial of zlib and Ethernet), table made once.
uint32_t Crc32(std::string_view data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) crc = table[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void AppendRecord(std::string& out, const std::string& body) {
    AppendLe<uint32_t>(out, static_cast<uint32_t>(body.size()));
    AppendLe<uint32_t>(out, Crc32(body));
    out += body;
}

// ApplyBody reads the fields back in this order. An id of 3 bytes and a text of 10 make a body of
// 1+8+1+4+3+4+10 = 31 bytes, 39 with the header.
void AppendAdd(std::string& out, const COutboxJournal::Entry& entry) {
    std::string body;
    body += kRecordAdd;
    AppendLe<uint64_t>(body, entry.seq);
    body += static_cast<char>(entry.command.kind);
    AppendLe<uint32_t>(body, static_cast<uint32_t>(entry.command.cliId.size()));
    body += entry.command.cliId;
    AppendLe<uint32_t>(body, static_cast<uint32_t>(entry.command.text.size()));
    body += entry.command.text;
    AppendRecord(out, body);
}

// Reads one length-prefixed text of a body; false when the body ends before it does.
bool ReadText(std::string_view body, size_t& at, std::string& text) {
    if (body.size() - at < 4) return false;
    const uint32_t size = ReadLe<uint32_t>(body.data(), at);
    at += 4;
    // Comparing with the bytes left, rather than adding size to at, cannot overflow on a damaged
    // length.
    if (body.size() - at < size) return false;
    text.assign(body.substr(at, size));
    at += size;
    return true;
}

// Applies one record's body to the commands waiting; false for a body of no known form.
bool ApplyBody(std::string_view body, std::map<uint64_t, PagerCommand>& waiting, uint64_t& top) {
    // The checksum of an empty body is 0, so eight zero bytes pass as a header; this check ends
    // the replay there.
    if (body.size() < 9) return false;
    const char type = body[0];
    const uint64_t seq = ReadLe<uint64_t>(body.data(), 1);
    if (type == kRecordDone) {
        if (body.size() != 9) return false;
        // A done record whose add is absent changes nothing and is still accepted.
        waiting.erase(seq);
    } else if (type == kRecordAdd) {
        size_t at = 9;
        if (at >= body.size() || !PagerIsCommandKind(static_cast<uint8_t>(body[at]))) {
            return false;
        }
        PagerCommand command;
        command.kind = static_cast<PagerCommandKind>(body[at++]);
        if (!ReadText(body, at, command.cliId) || !ReadText(body, at, command.text)) {
            return false;
        }
        if (at != body.size()) return false;
        waiting[seq] = std::move(command);
    } else {
        return false;
    }
    if (seq > top) top = seq;
    return true;
}

int ReadWhole(IFsBackend& files, const std::string& path, std::string& bytes) {
    bytes.clear();
    std::unique_ptr<IFsReader> file;
    const int error = FsOpenRead(files, path, file);
    if (error != 0) return error;
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        const int readError = file->Read(buffer, sizeof buffer, got);
        if (readError != 0) return readError;
        if (got == 0) return 0;
        bytes.append(buffer, got);
    }
}

}  // namespace

int COutboxJournal::Open(const std::string& path, std::vector<Entry>& waiting,
                         uint64_t& tornBytes) {
    Close();
    m_path = path;
    waiting.clear();
    tornBytes = 0;

    std::string bytes;
    const int readError = ReadWhole(*m_files, path, bytes);
    // A missing file counts as an empty journal, which Restart then creates.
    if (readError != 0 && readError != ENOENT) return readError;

    std::map<uint64_t, PagerCommand> found;
    uint64_t top = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < kHeaderSize) break;
        const uint32_t size = ReadLe<uint32_t>(bytes.data(), at);
        const uint32_t crc = ReadLe<uint32_t>(bytes.data(), at + 4);
        if (size > kMaxBody || bytes.size() - at - kHeaderSize < size) break;
        const std::string_view body(bytes.data() + at + kHeaderSize, size);
        // Replay cannot go on past a bad record, since where the next one begins is no longer
        // certain.
        if (Crc32(body) != crc || !ApplyBody(body, found, top)) break;
        at += kHeaderSize + size;
    }
    // Counts everything from the first bad record on: after good records of 39 and 17 bytes, 5
    // stray bytes leave at = 56 and tornBytes = 5.
    tornBytes = bytes.size() - at;
    // The map yields ascending sequence numbers, whatever the order in the file.
    for (auto& [seq, command] : found) waiting.push_back({seq, std::move(command)});
    return Restart(waiting);
}

void COutboxJournal::Add(const Entry& entry) {
    AppendAdd(m_buffer, entry);
}

void COutboxJournal::Done(uint64_t seq) {
    std::string body;
    body += kRecordDone;
    AppendLe<uint64_t>(body, seq);
    AppendRecord(m_buffer, body);
}

int COutboxJournal::Commit() {
    if (!m_file) {
        m_buffer.clear();
        return EBADF;
    }
    if (m_buffer.empty()) return 0;
    int error = m_file->Write(m_buffer);
    if (error == 0) error = m_file->SyncData();
    if (error != 0) {
        // The file may now end in part of a record, and replay would stop there, so nothing more
        // is appended after it.
        Close();
        return error;
    }
    m_size += m_buffer.size();
    m_buffer.clear();
    return 0;
}

// The new file is synced before the rename, so the path never names a half-written journal;
// syncing the folder then makes the rename itself last.
int COutboxJournal::Restart(const std::vector<Entry>& waiting) {
    m_buffer.clear();
    const std::string fresh = m_path + ".new";
    // A new file left by a start that broke off holds nothing the old one lacks.
    FsRemove(*m_files, fresh);
    std::unique_ptr<IFsWriter> file;
    int error = FsCreateNew(*m_files, fresh, file);
    std::string bytes;
    for (const Entry& entry : waiting) AppendAdd(bytes, entry);
    if (error == 0 && !bytes.empty()) error = file->Write(bytes);
    if (error == 0) error = file->SyncData();
    if (error == 0) error = FsRename(*m_files, fresh, m_path);
    if (error == 0) error = FsSyncFolder(*m_files, UtilsGetDirectory(m_path));
    if (error != 0) {
        file.reset();
        FsRemove(*m_files, fresh);
        Close();
        return error;
    }
    // Later commits append through this same writer, now under the journal's own name.
    m_file = std::move(file);
    m_size = bytes.size();
    return 0;
}

// Records not yet committed are dropped.
void COutboxJournal::Close() {
    m_file.reset();
    m_buffer.clear();
    m_size = 0;
}
