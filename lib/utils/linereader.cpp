#include "lib/utils/linereader.h"

#include <algorithm>
#include <cstring>

#include "platform/fs/fs.h"

namespace {

// The bytes one line may take at most, its end included.
constexpr size_t kChunk = 4096;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\f' || c == '\0';
}

// A buffer larger than the whole file would be cleared and never filled; a small catalogue
// then costs a small buffer. The size only decides how often the buffer is filled, so a
// file that grows meanwhile is still read to its end.
size_t BufferSizeFor(IFsReader& file, size_t bufferSize) {
    FsStatus status;
    if (file.Status(status) == 0 && status.kind == FsKind::kRegular && status.size < bufferSize)
        return static_cast<size_t>(status.size) + 1;
    return bufferSize;
}

}  // namespace

CUtilsLineReader::CUtilsLineReader(std::FILE* file, size_t bufferSize)
    : m_file(file), m_buffer(std::max(bufferSize, kChunk + 1)) {}

CUtilsLineReader::CUtilsLineReader(IFsReader& file, size_t bufferSize)
    : m_fsFile(&file), m_buffer(std::max(BufferSizeFor(file, bufferSize), kChunk + 1)) {}

size_t CUtilsLineReader::ReadSome(char* buffer, size_t size) {
    if (m_file != nullptr) return std::fread(buffer, 1, size, m_file);
    size_t got = 0;
    if (m_fsFile->Read(buffer, size, got) != 0) return 0;
    return got;
}

void CUtilsLineReader::Fill() {
    if (m_bEof || m_end - m_begin >= kChunk) return;
    std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    while (m_end < m_buffer.size()) {
        size_t n = ReadSome(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n == 0) {
            // A read error ends the file as the end of the data does.
            m_bEof = true;
            break;
        }
        m_end += n;
    }
}

void CUtilsLineReader::Advance(size_t count) {
    m_begin += count;
    m_consumed += count;
}

bool CUtilsLineReader::ReadLine(std::string& line) {
    line.clear();
    Fill();
    const size_t count = std::min(kChunk, m_end - m_begin);
    if (count == 0) return false;
    const char* chunk = m_buffer.data() + m_begin;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = chunk[i];
        if (c == '\n') {
            start = i + 1;
        } else if (IsLineEnd(c)) {
            line.assign(chunk + start, i - start);
            Advance(i + 1);
            return true;
        }
    }
    // Only the line feed of the last CR LF is left: that is the end, not an empty line.
    if (count == 1 && chunk[0] == '\n') {
        Advance(1);
        return false;
    }
    line.assign(chunk + start, count - start);
    Advance(count);
    if (count == kChunk) {
        // A line end right behind a full chunk belongs to this piece; left for the next
        // call it would read as an extra empty line.
        Fill();
        if (m_begin < m_end && IsLineEnd(m_buffer[m_begin])) Advance(1);
    }
    return true;
}

bool CUtilsLineReader::ReadTextLine(std::string& line) {
    line.clear();
    bool taken = false;
    for (;;) {
        Fill();
        const size_t count = m_end - m_begin;
        if (count == 0) return taken;
        const char* data = m_buffer.data() + m_begin;
        if (m_bAfterCr) {
            m_bAfterCr = false;
            if (data[0] == '\n') {
                Advance(1);
                continue;
            }
        }
        size_t i = 0;
        while (i < count && data[i] != '\n' && !IsLineEnd(data[i])) ++i;
        line.append(data, i);
        if (i < count) {
            m_bAfterCr = data[i] == '\r';
            Advance(i + 1);
            return true;
        }
        Advance(count);
        taken = true;
    }
}
