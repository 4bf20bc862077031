#pragma once

// Where vesk writes the lines: standard output (unless told not to) and, when asked, a file
// it appends to.
// Lines arrive from several connections at once; each is written whole under a lock.

#include <cstdio>
#include <mutex>
#include <string>

class CLineOutput {
public:
    CLineOutput() = default;
    ~CLineOutput();
    CLineOutput(const CLineOutput&) = delete;
    CLineOutput& operator=(const CLineOutput&) = delete;

    // Opens the file for appending; false and *error when it cannot be opened.
    bool OpenFile(const std::string& path, std::string* error);
    // Whether the lines go to standard output too (they do unless switched off).
    void SetPrintLines(bool print);
    // Writes one segment of Latin-1 bytes as UTF-8, after a time stamp "HH:MM:SS.mmm " when
    // it starts a new line.
    void Write(const std::string& segment, bool newLine);

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_print = true;
};
