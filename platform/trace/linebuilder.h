#pragma once

// Assembles the lines a trace link sends, a text or a character at a time, into printed
// lines. A line ends with "\n". A line that ends with "\r\n" may go on in the next segment
// when that begins with a tab ("\r\n\t" continues a line): the continuation is emitted as
// it comes, without a time stamp of its own.

#include <functional>
#include <string>

class CLineBuilder {
public:
    // Receives each finished segment: its Latin-1 bytes and whether it starts a new line
    // (so it gets a time stamp) or continues the previous one.
    using Emit = std::function<void(const std::string& segment, bool newLine)>;

    explicit CLineBuilder(Emit emit) : m_emit(std::move(emit)) {}

    // Adds bytes; a zero byte ends the text (as the text of a copy-data block ends).
    void Add(const std::string& text);
    void AddChar(char c);
    // Starts a new line block: an unfinished line is emitted with a line end added.
    void NewBlock();
    // The sender has gone: the same as a new block.
    void Finish() { NewBlock(); }

private:
    Emit m_emit;
    std::string m_buffer;
    bool m_bufferContinues = false;  // the buffer continues the line emitted before
    bool m_mayContinue = false;      // the last emitted segment ended with "\r\n"
};
