#pragma once

// Reads the lines of a catalogue file with the line rules of UtilsReadLine, from a large
// buffer instead of one read and one seek per line.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class CCatalogLineReader {
public:
    explicit CCatalogLineReader(std::FILE* file);

    // As UtilsReadLine: looks at the next 4096 bytes at most. A line feed moves the start
    // of the line; a CR, form feed or zero byte ends it and is consumed. Without an ending
    // byte the rest of those bytes is the line (a longer line comes in pieces, and a line
    // end right behind a piece is taken with it). False at the end of the file.
    bool ReadLine(std::string& line);

private:
    // Makes at least one chunk (or the rest of the file) available from m_begin.
    void Fill();

    std::FILE* m_file;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_bEof = false;
};
