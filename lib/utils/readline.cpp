#include "lib/utils/utils.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace {

constexpr size_t kChunk = 4096;

}  // namespace

bool UtilsReadLine(std::FILE* file, std::string& line) {
    line.clear();
    if (file == nullptr) return false;
    // The line is found in one chunk and the file set back behind its end, so each call
    // costs one read and one seek. The buffer belongs to the call: callers on several
    // threads, each with its own file, do not share it.
    off_t start = ftello(file);
    if (start < 0) return false;
    char buffer[kChunk];
    size_t count = std::fread(buffer, 1, sizeof buffer, file);
    if (count == 0) return false;

    size_t lineStart = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = buffer[i];
        if (c == '\n') {
            lineStart = i + 1;
        } else if (c == '\r' || c == '\f' || c == '\0') {
            line.assign(buffer + lineStart, i - lineStart);
            return fseeko(file, start + static_cast<off_t>(i + 1), SEEK_SET) == 0;
        }
    }
    // No line end in the chunk: the file stays behind the bytes read. A line longer than
    // the chunk is thus handed out in pieces of the chunk's size. The LF of a final CR LF
    // read alone is the end of the file, not another line.
    if (count == 1 && buffer[0] == '\n') return false;
    line.assign(buffer + lineStart, count - lineStart);
    if (count == sizeof buffer) {
        // A line end right behind a full chunk belongs to this piece; left for the next
        // call it would read as an extra empty line.
        int next = std::fgetc(file);
        if (next != '\r' && next != '\f' && next != '\0' && next != EOF) {
            return fseeko(file, start + static_cast<off_t>(count), SEEK_SET) == 0;
        }
    }
    return true;
}
