/*
 * Checks that a file's lines come out right in each way of reading: in pieces, as whole text lines
 * and with UtilsReadLine. Lines reads a file to its end in one of these ways and returns the list.
 * Pieces have to agree with UtilsReadLine on the same file, while text lines are held against
 * written lists or against SplitAtLineEnds, a simple second way of splitting. The inputs place
 * line ends around the 4096-byte chunk and run past the buffer, where refilling could lose or
 * split something.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lib/utils/linereader.h"
#include "lib/utils/utils.h"
#include "tests/support/tempfolder.h"

namespace {

// Selects the loop in Lines. With kPieces a long line arrives in several parts; with kTextLines it
// arrives whole, whatever its length.
enum class Reader { kPieces, kTextLines, kUtilsReadLine };

// Every line of the file, read in 4096-byte pieces or as text lines through the line reader
// with a buffer of bufferSize bytes, or read with UtilsReadLine.
std::vector<std::string> Lines(const std::string& fileName, Reader how,
                               size_t bufferSize = 64 * 1024) {
    std::vector<std::string> lines;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    // A file that cannot be opened gives the same empty list as an empty file.
    if (file == nullptr) return lines;
    std::string line;
    // Made in all three ways, though UtilsReadLine takes its data straight from the file.
    // Constructing the reader must therefore not consume any bytes.
    CUtilsLineReader reader(file, bufferSize);
    if (how == Reader::kPieces) {
        while (reader.ReadLine(line)) lines.push_back(line);
    } else if (how == Reader::kTextLines) {
        while (reader.ReadTextLine(line)) lines.push_back(line);
    } else {
        while (UtilsReadLine(file, line)) lines.push_back(line);
    }
    // The file is closed here and not by the reader, which exists until the return and must not
    // touch the file again.
    std::fclose(file);
    return lines;
}

TEST(LineReader, LargeBufferAgreesWithUtilsReadLine) {
    std::string junk;
    // A fixed formula gives the same junk on every run. The product reaches 3167592081, too much
    // for a signed 32-bit int but not for an unsigned one. Of the remainders 0 to 96, the first
    // four become line-ending characters and the others letters.
    for (int i = 0; i < 400000; ++i) {
        int r = static_cast<int>(
            (static_cast<unsigned>(i) * 7919u + static_cast<unsigned>(i) / 7u) % 97u);
        junk += r == 0   ? '\r'
                : r == 1 ? '\n'
                : r == 2 ? '\f'
                : r == 3 ? '\0'
                         : static_cast<char>('a' + r % 26);
    }
    // The lengths lie around the chunk size. After 4095 x, for instance, the CR is byte 4096 and
    // the LF byte 4097, so the pair stands across the border.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"CR LF lines", "ab\r\n\r\ncd"},
        {"ends with CR LF", "ab\r\n"},
        {"LF alone", "a\nb\nc\n"},
        {"empty file", ""},
        {"a single LF", "\n"},
        {"line of exactly one chunk then CR LF", std::string(4096, 'x') + "\r\nnext\r\n"},
        {"line of one chunk less one then CR LF", std::string(4095, 'x') + "\r\nnext\r\n"},
        {"LF then a chunk-long line", "\n" + std::string(4095, 'x') + "\r\nnext\r\n"},
        {"line of 100000 bytes", std::string(100000, 'y') + "\r\nnext\r\n"},
        {"two chunks then form feed", std::string(8192, 'z') + "\fnext"},
        {"junk over several buffers", junk + junk + junk},
    };
    TempFolder folder("morlec-lines");
    ASSERT_TRUE(folder.Valid());
    const std::string fileName = folder.File("lines.txt");
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        WriteWholeFile(fileName, content);
        EXPECT_EQ(Lines(fileName, Reader::kPieces), Lines(fileName, Reader::kUtilsReadLine));
    }
}

TEST(LineReader, TextLinesComeWholeWithAnyLineEnd) {
    using Strings = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string content;
        Strings lines;
    };
    // CR, LF, form feed and the zero byte each end a line, and CR LF together counts as one end.
    // An end closes a line and does not open another, so "ab\r\n" is one line; text after the last
    // end is a line too.
    const std::vector<Case> cases = {
        {"CR LF lines", "ab\r\n\r\ncd", {"ab", "", "cd"}},
        {"ends with CR LF", "ab\r\n", {"ab"}},
        {"empty file", "", {}},
        {"a single LF is one empty line", "\n", {""}},
        {"LF-only lines", "a\nb\n\nc\n", {"a", "b", "", "c"}},
        {"CR-only lines", "a\rb\r\rc", {"a", "b", "", "c"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"mixed line ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"two LFs at the end are one empty line", "ab\r\n\n", {"ab", ""}},
        {"line of exactly one chunk then CR LF",
         std::string(4096, 'x') + "\r\nnext\r\n",
         {std::string(4096, 'x'), "next"}},
        {"line of one chunk then LF",
         std::string(4096, 'x') + "\nnext",
         {std::string(4096, 'x'), "next"}},
        {"line of 100000 bytes",
         std::string(100000, 'y') + "\r\nnext\r\n",
         {std::string(100000, 'y'), "next"}},
        {"line beyond the buffer without an end",
         std::string(200000, 'z'),
         {std::string(200000, 'z')}},
        {"two chunks then form feed and zero byte",
         std::string(8192, 'z') + "\fnext" + std::string(1, '\0') + "last",
         {std::string(8192, 'z'), "next", "last"}},
        {"an LF far into a long line ends it",
         std::string(5000, 'a') + "\n" + std::string(5000, 'b') + "\r\n",
         {std::string(5000, 'a'), std::string(5000, 'b')}},
    };
    TempFolder folder{"morlec-lines"};
    const std::string fileName = folder.File("lines.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(fileName, c.content);
        EXPECT_EQ(Lines(fileName, Reader::kTextLines), c.lines);
        // Size 0 asks for the smallest buffer, which forces many more refills; the lines must not
        // depend on that.
        EXPECT_EQ(Lines(fileName, Reader::kTextLines, 0), c.lines) << "smallest buffer";
    }
}

// The lines of content split at every line end, with CR LF first made one line end.
std::vector<std::string> SplitAtLineEnds(std::string content) {
    std::string joined;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        // Drops only the CR directly before an LF, which then ends the line. "a\r\r\nb" becomes
        // "a\n\nb" and gives a, an empty line and b.
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
        joined += (c == '\r' || c == '\f' || c == '\0') ? '\n' : c;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // Stopping at the end of joined means that a final line end adds no empty line: "ab\n" gives
    // ab alone, and "\n" gives one empty line.
    while (start < joined.size()) {
        size_t end = joined.find('\n', start);
        if (end == std::string::npos) end = joined.size();
        lines.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(LineReader, TextLinesOfJunkOverManyBuffers) {
    std::string junk;
    for (int i = 0; i < 400000; ++i) {
        int r = static_cast<int>(
            (static_cast<unsigned>(i) * 7919u + static_cast<unsigned>(i) / 7u) % 97u);
        junk += r == 0   ? '\r'
                : r == 1 ? '\n'
                : r == 2 ? '\f'
                : r == 3 ? '\0'
                         : static_cast<char>('a' + r % 26);
    }
    TempFolder folder{"morlec-lines"};
    const std::string fileName = folder.File("lines.txt");
    WriteWholeFile(fileName, junk);
    // The junk of 400000 bytes fills the 64 KB buffer about six times, and the smallest buffer far
    // more often.
    const std::vector<std::string> expected = SplitAtLineEnds(junk);
    EXPECT_EQ(Lines(fileName, Reader::kTextLines), expected);
    EXPECT_EQ(Lines(fileName, Reader::kTextLines, 0), expected);
}

}  // namespace
