#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lib/utils/linereader.h"
#include "lib/utils/utils.h"
#include "tests/support/tempfolder.h"

namespace {

// Every line of the content, read the way the catalogue reads it or the way UtilsReadLine
// reads it; both must agree line for line.
std::vector<std::string> Lines(const std::string& fileName, bool catalogReader) {
    std::vector<std::string> lines;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) return lines;
    std::string line;
    if (catalogReader) {
        CUtilsLineReader reader(file);
        while (reader.ReadLine(line)) lines.push_back(line);
    } else {
        while (UtilsReadLine(file, line)) lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

TEST(LineReader, LargeBufferAgreesWithUtilsReadLine) {
    std::string junk;
    for (int i = 0; i < 400000; ++i) {
        int r = static_cast<int>((static_cast<unsigned>(i) * 7919u + static_cast<unsigned>(i) / 7u) % 97u);
        junk += r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\f' : r == 3 ? '\0' : static_cast<char>('a' + r % 26);
    }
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
        EXPECT_EQ(Lines(fileName, true), Lines(fileName, false));
    }
}

}  // namespace
