#pragma once

// Assembles the lines a trace link sends, a text or a character at a time, into printed
// lines. A line ends with "\n". A line that ends with "\r\n" may go on in the next segment
// when that begins with a tab ("\r\n\t" continues a line): the continuation is emitted as
// it comes, without a time stamp of its own. A line that grows beyond a cap without its end
// is emitted in pieces of at most the cap, each continuing the line, so a sender that never
// ends its line cannot make the builder grow without bound.

#include <cstddef>
#include <functional>
#include <string>

class CLineBuilder {
public:
    // Receives each finished segment: its Latin-1 bytes and whether it starts a new line
    // (so it gets a time stamp) or continues the previous one.
    using Emit = std::function<void(const std::string& segment, bool newLine)>;

    static constexpr size_t kDefaultMaxPiece = 64u * 1024u;

    explicit CLineBuilder(Emit emit, size_t maxPiece = kDefaultMaxPiece)
        : m_emit(std::move(emit)), m_maxPiece(maxPiece == 0 ? 1 : maxPiece) {}

    // Adds bytes; a zero byte ends the text (as the text of a copy-data block ends).
    void Add(const std::string& text);
    void AddChar(char c);
    // Starts a new line block: an unfinished line is emitted with a line end added.
    void NewBlock();
    // The sender has gone: the same as a new block.
    void Finish() { NewBlock(); }

private:
    Emit m_emit;
    const size_t m_maxPiece;
    std::string m_buffer;
    bool m_bufferContinues = false;  // the buffer continues the line emitted before
    bool m_mayContinue = false;      // the last emitted segment ended with "\r\n"
    bool m_inLine = false;           // the last emitted segment was a piece without line end
    char m_last = '\0';              // the last byte added
};
