#include "pager/oldjournal.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "platform/fs/fs.h"
#include "platform/text/fields.h"

namespace {

constexpr char kRecordAdd = 'A';
constexpr char kRecordDone = 'D';
// A record's length and checksum before its body.
constexpr size_t kHeaderSize = 8;
// No body was ever longer: a command is at most 64 KiB, its call id far less.
constexpr uint32_t kMaxBody = 256u << 10;
constexpr size_t kChunk = 1u << 20;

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

// Reads one length-prefixed text of a body; false when the body ends before it does.
bool ReadText(std::string_view body, size_t& at, std::string& text) {
    if (body.size() - at < 4) return false;
    const uint32_t size = ReadLe<uint32_t>(body.data(), at);
    at += 4;
    if (body.size() - at < size) return false;
    text.assign(body.substr(at, size));
    at += size;
    return true;
}

// Applies one record's body; false for a body of no known form.
bool ApplyBody(std::string_view body, std::map<uint64_t, PagerCommand>& waiting) {
    if (body.size() < 9) return false;
    const char type = body[0];
    const uint64_t seq = ReadLe<uint64_t>(body.data(), 1);
    if (type == kRecordDone) {
        if (body.size() != 9) return false;
        waiting.erase(seq);
        return true;
    }
    if (type != kRecordAdd) return false;
    size_t at = 9;
    if (at >= body.size() || !PagerIsCommandKind(static_cast<uint8_t>(body[at]))) return false;
    PagerCommand command;
    command.kind = static_cast<PagerCommandKind>(body[at++]);
    if (!ReadText(body, at, command.cliId) || !ReadText(body, at, command.text)) return false;
    if (at != body.size()) return false;
    waiting[seq] = std::move(command);
    return true;
}

// Whether a whole, intact record starts at the front of bytes; size tells its length.
bool WholeRecord(std::string_view bytes, size_t& size) {
    if (bytes.size() < kHeaderSize) return false;
    const uint32_t length = ReadLe<uint32_t>(bytes.data(), 0);
    if (length < 9 || length > kMaxBody) return false;
    if (bytes[kHeaderSize] != kRecordAdd && bytes[kHeaderSize] != kRecordDone) return false;
    if (bytes.size() - kHeaderSize < length) return false;
    if (Crc32(bytes.substr(kHeaderSize, length)) != ReadLe<uint32_t>(bytes.data(), 4)) {
        return false;
    }
    size = kHeaderSize + length;
    return true;
}

}  // namespace

OldJournalRead PagerReadOldJournal(IFsBackend& files, const std::string& path, uint64_t maxBytes) {
    OldJournalRead read;
    FsStatus status;
    int error = FsStat(files, path, status);
    if (error == ENOENT) return read;
    if (error == 0 && status.kind != FsKind::kRegular) {
        read.ok = false;
        read.text = path + ": not a regular file";
        return read;
    }
    if (error == 0 && status.size > maxBytes) {
        read.ok = false;
        read.text = path + ": larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return read;
    }
    std::unique_ptr<IFsReader> file;
    if (error == 0) error = FsOpenRead(files, path, file);
    if (error != 0) {
        read.ok = false;
        read.text = path + ": " + std::strerror(error);
        return read;
    }
    std::map<uint64_t, PagerCommand> found;
    std::string bytes;
    size_t at = 0;
    uint64_t total = 0;
    bool end = false;
    for (;;) {
        // Keep at least one longest record ahead of the reading position.
        while (!end && bytes.size() - at < kHeaderSize + kMaxBody) {
            bytes.erase(0, at);
            at = 0;
            const size_t had = bytes.size();
            bytes.resize(had + kChunk);
            size_t got = 0;
            error = file->Read(bytes.data() + had, kChunk, got);
            bytes.resize(had + got);
            total += got;
            if (error != 0) {
                read.ok = false;
                read.text = path + ": " + std::strerror(error);
                return read;
            }
            // A file that grows while it is read is no journal of a former run.
            if (got == 0 || total > maxBytes) end = true;
        }
        if (at >= bytes.size()) break;
        const std::string_view rest(bytes.data() + at, bytes.size() - at);
        size_t size = 0;
        if (WholeRecord(rest, size) &&
            ApplyBody(rest.substr(kHeaderSize, size - kHeaderSize), found)) {
            at += size;
        } else {
            ++read.damagedBytes;
            ++at;
        }
    }
    read.waiting.reserve(found.size());
    for (auto& [seq, command] : found) read.waiting.push_back(std::move(command));
    return read;
}

std::string PagerOldJournalBytes(const std::vector<PagerCommand>& commands) {
    std::string out;
    uint64_t seq = 1;
    for (const PagerCommand& command : commands) {
        std::string body;
        body += kRecordAdd;
        AppendLe<uint64_t>(body, seq++);
        body += static_cast<char>(command.kind);
        AppendLe<uint32_t>(body, static_cast<uint32_t>(command.cliId.size()));
        body += command.cliId;
        AppendLe<uint32_t>(body, static_cast<uint32_t>(command.text.size()));
        body += command.text;
        AppendLe<uint32_t>(out, static_cast<uint32_t>(body.size()));
        AppendLe<uint32_t>(out, Crc32(body));
        out += body;
    }
    return out;
}
