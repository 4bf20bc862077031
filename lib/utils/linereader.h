#pragma once

// The line reader of text files, reading ahead into a buffer of its own instead of one read
// and one seek per line. ReadLine has the rules of UtilsReadLine, which is built on it and
// hands a long line out in pieces. ReadTextLine takes a file whose line ends were written on
// any system and hands out each line whole; the catalogue file is read with it. A read error
// ends the file as the end of the data does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class IFsReader;

class CUtilsLineReader {
public:
    // Reads from a file of the C library or from a file of the file layer, which must
    // outlive the reader. bufferSize is taken as more than one chunk (4096 bytes) at least.
    explicit CUtilsLineReader(std::FILE* file, size_t bufferSize = 64 * 1024);
    explicit CUtilsLineReader(IFsReader& file, size_t bufferSize = 64 * 1024);

    // Looks at the next 4096 bytes at most. A line feed moves the start of the line; a CR,
    // form feed or zero byte ends it and is consumed. Without an ending byte the rest of
    // those bytes is the line (a longer line comes in pieces, and a line end right behind a
    // piece is taken with it). False at the end of the file.
    bool ReadLine(std::string& line);
    // The next line, however long it is. A line ends with CR LF, a CR alone, an LF alone, a
    // form feed or a zero byte, or with the end of the file. False at the end of the file.
    // Not to be mixed with ReadLine on one reader.
    bool ReadTextLine(std::string& line);

    // Bytes of the file used up by the lines read so far; the file itself may have been
    // read further ahead.
    uint64_t Consumed() const { return m_consumed; }

private:
    // Makes at least one chunk (or the rest of the file) available from m_begin.
    void Fill();
    void Advance(size_t count);
    // Reads at most size bytes into buffer; 0 at the end of the file or on an error.
    size_t ReadSome(char* buffer, size_t size);

    std::FILE* m_file = nullptr;
    IFsReader* m_fsFile = nullptr;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    uint64_t m_consumed = 0;
    bool m_bEof = false;
    // The last line ended with a CR: an LF right behind it belongs to that line end.
    bool m_bAfterCr = false;
};
