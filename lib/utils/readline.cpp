#include "lib/utils/utils.h"

#include <cstdio>
#include <string>

#include "lib/utils/linereader.h"

bool UtilsReadLine(std::FILE* file, std::string& line) {
    line.clear();
    if (file == nullptr) return false;
    // One chunk and the byte behind it are enough for one line; the file is then set back
    // behind what the line used, so callers may go on with the file as they like. The
    // buffer belongs to the call: callers on several threads, each with its own file, do
    // not share it. The position is kept as the C library's own, which holds any file
    // size; the step from there is never more than a chunk and its line end.
    std::fpos_t start;
    if (std::fgetpos(file, &start) != 0) return false;
    CUtilsLineReader reader(file, 0);
    bool read = reader.ReadLine(line);
    if (std::fsetpos(file, &start) != 0 ||
        std::fseek(file, static_cast<long>(reader.Consumed()), SEEK_CUR) != 0)
        return false;
    return read;
}
