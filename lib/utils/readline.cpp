#include "lib/utils/utils.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "lib/utils/linereader.h"

bool UtilsReadLine(std::FILE* file, std::string& line) {
    line.clear();
    if (file == nullptr) return false;
    // One chunk and the byte behind it are enough for one line; the file is then set back
    // behind what the line used, so callers may go on with the file as they like. The
    // buffer belongs to the call: callers on several threads, each with its own file, do
    // not share it.
    off_t start = ftello(file);
    if (start < 0) return false;
    CUtilsLineReader reader(file, 0);
    bool read = reader.ReadLine(line);
    if (fseeko(file, start + static_cast<off_t>(reader.Consumed()), SEEK_SET) != 0) return false;
    return read;
}
