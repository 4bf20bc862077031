/*
 * Reads lines from files with known bytes until UtilsReadLine answers false, then compares what
 * was collected. CR, form feed and a zero byte end a line, whereas LF drops what was gathered
 * before it, which also makes the LF of a CR LF pair vanish. Lines longer than 4096 bytes come
 * back in pieces.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/utils/utils.h"
#include "tests/support/tempfolder.h"

namespace {

struct ReadLineCase {
    const char* name;
    // A std::string, since one case holds a zero byte at which a plain character pointer would
    // end.
    std::string content;
    // A line end right behind a full piece of 4096 bytes adds no empty line: the chunk case gives
    // the chunk and "z", nothing between them.
    std::vector<std::string> lines;
};

std::vector<ReadLineCase> Cases() {
    const std::string chunk(4096, 'x');
    return {
        {"CR LF with an empty line", "ab\r\n\r\ncd", {"ab", "", "cd"}},
        {"ends with CR LF", "ab\r\n", {"ab"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"LF alone keeps only the text behind the last LF", "a\nb\nc\n", {""}},
        {"LF alone without a final line end", "a\nb", {"b"}},
        {"form feed and zero byte end lines", std::string("a\fb\0c", 5), {"a", "b", "c"}},
        {"empty file", "", {}},
        {"a lone LF", "\n", {}},
        {"Latin-1 text",
         "\xC4nderung \xB0"
         "C\r\n",
         {"\xC4nderung \xB0"
          "C"}},
        {"longer than a chunk",
         std::string(5000, 'y') + "\r\nend",
         {std::string(4096, 'y'), std::string(904, 'y'), "end"}},
        {"exactly one chunk before CR LF", chunk + "\r\nz", {chunk, "z"}},
        {"one chunk before LF", chunk + "\nz\r\n", {chunk, "z"}},
        {"CR at the chunk's last byte",
         std::string(4095, 'x') + "\r\nz",
         {std::string(4095, 'x'), "z"}},
    };
}

TEST(UtilsReadLine, Lines) {
    TempFolder folder;
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::FILE* file = std::fopen(folder.Write("lines", c.content).c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::vector<std::string> lines;
        std::string line;
        while (UtilsReadLine(file, line)) {
            lines.push_back(line);
            // Stops a reader that never answers false; the longest case has three lines.
            ASSERT_LE(lines.size(), 10u);
        }
        EXPECT_EQ(line, "");  // the answer no comes with an empty line
        EXPECT_EQ(lines, c.lines);
        std::fclose(file);
    }
}

// A null file is answered like the end of a file, and the old text in the line is cleared.
TEST(UtilsReadLine, NoFile) {
    std::string line = "old";
    EXPECT_FALSE(UtilsReadLine(nullptr, line));
    EXPECT_EQ(line, "");
}

}  // namespace
